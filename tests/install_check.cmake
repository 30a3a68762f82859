# Installs the build into a scratch prefix and checks that the program, its
# desktop entry, its icons and its file types land where desktops look for them.
# cmake -DBUILD=<build dir> -DPREFIX=<scratch dir> -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
foreach(path
    bin/kelvane
    share/applications/kelvane.desktop
    share/icons/hicolor/32x32/apps/kelvane.png
    share/icons/hicolor/48x48/apps/kelvane.png
    share/icons/hicolor/256x256/apps/kelvane.png
    share/icons/hicolor/scalable/apps/kelvane.svg)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ ${PREFIX}/share/icons/hicolor/scalable/apps/kelvane.svg svg)
if(NOT svg MATCHES "<svg[^>]*viewBox=\"0 0 256 256\"")
  message(FATAL_ERROR "kelvane.svg is no square SVG")
endif()

# Gaussian output, named .log or .out, is the Gaussian type by its banner, a
# PDB file named .ent the PDB type by its first record, and each structure
# type reaches the desktop entry, as a desktop sees it: a fresh data home, the
# prefix before the system's data and its program on the path (gio offers
# only programs it finds), the caches that install built. With
# XDG_CURRENT_DESKTOP=GNOME, xdg-mime asks gio as such desktops do. A file
# without the banner or record keeps the type its name gives.
if(NOT EXISTS ${PREFIX}/share/mime/packages/kelvane.xml)
  message(FATAL_ERROR "not installed: share/mime/packages/kelvane.xml")
endif()
foreach(tool update-mime-database update-desktop-database xdg-mime gio)
  find_program(tool_${tool} ${tool})
  if(NOT tool_${tool})
    message(FATAL_ERROR "${tool} not found (scripts/setup installs it)")
  endif()
endforeach()
foreach(cache mime/mime.cache applications/mimeinfo.cache)
  if(NOT EXISTS ${PREFIX}/share/${cache})
    message(FATAL_ERROR "install did not build share/${cache}")
  endif()
endforeach()
set(files ${PREFIX}/files)
file(MAKE_DIRECTORY ${files} ${PREFIX}/data-home ${PREFIX}/config-home)
set(banner " Entering Gaussian System, Link 0=g16\n Input=water.gjf\n")
file(WRITE ${files}/water.log "${banner}")
file(WRITE ${files}/water.out "${banner}")
file(WRITE ${files}/build.log "make: Entering directory '/tmp'\n")
set(atom "ATOM      1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00           O\n")
file(WRITE ${files}/pdb1h2o.ent "HEADER    WATER\n${atom}END\n")
file(WRITE ${files}/water.pdb "${atom}END\n")
file(WRITE ${files}/amp.ent "&#38;\n")
file(WRITE ${files}/water.xyz "3\nwater\nO 0 0 0\nH 0.76 0.59 0\nH -0.76 0.59 0\n")
file(WRITE ${files}/orca.out "\n                                 *****************\n                                 * O   R   C   A *\n")
file(WRITE ${files}/water.hess "\n$orca_hessian_file\n\n$atoms\n1\n O 15.999 0 0 0\n")
file(WRITE ${files}/water.fchk "water\nFreq RB3LYP STO-3G\nNumber of atoms I 1\n")
file(WRITE ${files}/water.molden "[Molden Format]\n[Atoms] Angs\nO 1 8 0 0 0\n")
set(molfile "water\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.0000 O   0\nM  END\n")
file(WRITE ${files}/water.mol "${molfile}")
file(WRITE ${files}/water.sdf "${molfile}$$$$\n")
file(WRITE ${files}/water.mol2 "@<TRIPOS>MOLECULE\nwater\n 1 0\n@<TRIPOS>ATOM\n 1 O 0 0 0 O.3\n")
file(WRITE ${files}/water.txyz "  1 water\n  1 O 0.0 0.0 0.0 1\n")
file(WRITE ${files}/1abc.mmcif "data_1ABC\nloop_\n_atom_site.id\n_atom_site.type_symbol\n1 O\n")
file(WRITE ${files}/qchem.out "                  Welcome to Q-Chem\n")
file(WRITE ${files}/psi4.out "\n   Psi4: An Open-Source Ab Initio Electronic Structure Package\n")
file(WRITE ${files}/gamess.log "          *         GAMESS VERSION = 30 SEP 2018 (R3)         *\n")
file(WRITE ${files}/firefly.out "          *      Firefly version 8.0.1, build number 8540      *\n")
file(WRITE ${files}/nwchem.out "   Northwest Computational Chemistry Package (NWChem) 7.0.2\n")
set(ENV{XDG_DATA_HOME} ${PREFIX}/data-home)
set(ENV{XDG_DATA_DIRS} ${PREFIX}/share:/usr/local/share:/usr/share)
set(ENV{XDG_CONFIG_HOME} ${PREFIX}/config-home)
set(ENV{XDG_CURRENT_DESKTOP} GNOME)
set(ENV{PATH} "${PREFIX}/bin:$ENV{PATH}")
foreach(case "water.log=chemical/x-gaussian-log" "water.out=chemical/x-gaussian-log"
    "build.log=text/x-log" "pdb1h2o.ent=chemical/x-pdb" "water.pdb=chemical/x-pdb"
    "amp.ent=application/xml-external-parsed-entity" "water.xyz=chemical/x-xyz"
    "orca.out=chemical/x-orca-output" "water.hess=chemical/x-orca-hessian"
    "water.fchk=chemical/x-gaussian-fchk" "water.molden=chemical/x-molden"
    "water.mol=chemical/x-mdl-molfile" "water.sdf=chemical/x-mdl-sdfile"
    "water.mol2=chemical/x-mol2" "water.txyz=chemical/x-tinker-xyz" "1abc.mmcif=chemical/x-mmcif"
    "qchem.out=chemical/x-qchem-output" "psi4.out=chemical/x-psi4-output"
    "gamess.log=chemical/x-gamess-output" "firefly.out=chemical/x-gamess-output"
    "nwchem.out=chemical/x-nwchem-output")
  string(REPLACE "=" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 expected)
  execute_process(COMMAND ${tool_xdg-mime} query filetype ${files}/${name}
    OUTPUT_VARIABLE type OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT type STREQUAL expected)
    message(FATAL_ERROR "xdg-mime query filetype ${name}: '${type}', not ${expected}")
  endif()
  execute_process(COMMAND ${tool_gio} info -a standard::content-type ${files}/${name}
    OUTPUT_VARIABLE info)
  if(NOT info MATCHES "standard::content-type: ${expected}\n")
    message(FATAL_ERROR "gio info ${name}: ${info}")
  endif()
endforeach()
foreach(type chemical/x-gaussian-log chemical/x-pdb chemical/x-xyz chemical/x-orca-output
    chemical/x-orca-hessian chemical/x-gaussian-fchk chemical/x-molden chemical/x-qchem-output
    chemical/x-psi4-output chemical/x-gamess-output chemical/x-nwchem-output chemical/x-mdl-molfile
    chemical/x-mdl-sdfile chemical/x-mol2 chemical/x-tinker-xyz chemical/x-mmcif)
  execute_process(COMMAND ${tool_gio} mime ${type} OUTPUT_VARIABLE apps)
  if(NOT apps MATCHES "Registered applications:\n\tkelvane.desktop\n")
    message(FATAL_ERROR "gio mime ${type} offers no kelvane.desktop:\n${apps}")
  endif()
  execute_process(COMMAND ${tool_xdg-mime} query default ${type}
    OUTPUT_VARIABLE default OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT default STREQUAL "kelvane.desktop")
    message(FATAL_ERROR "xdg-mime query default ${type}: '${default}'")
  endif()
endforeach()

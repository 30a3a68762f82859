# kelvane --convert IN OUT as scripts run it: no display, the exit code, the message on standard
# error, OUT replaced whole or left as it was.
# cmake -DPROGRAM=<kelvane> -DDATA=<tests/data> -DWORK=<scratch dir> -P convert_check.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(ENV{DISPLAY} "")
set(ENV{QT_QPA_PLATFORM} "")
file(READ ${DATA}/orca6_water_freq.out orca)
string(REPLACE "  H       0.000000    -0.757200    -0.469200\n\n" "  H       0.000000    -0.757200\n\n"
  damaged "${orca}")
file(WRITE ${WORK}/damaged.out "${damaged}")

# Each case: name, IN, OUT, exit code, a text OUT holds afterwards (or a text standard error
# holds, for a failure), a text OUT must not hold.
set(cases
  "modes|${DATA}/orca6_water_freq.out|${WORK}/water.molden|0|[Molden Format]\n[Atoms] Angs\nO      1   8     0.000000     0.000000     0.117300\n|[GTO]"
  "intensities|${DATA}/orca6_water_freq.out|${WORK}/water.molden|0|[FREQ]\n1601.20\n3651.39\n3751.39\n[FR-COORD]\n|@"
  "vectors|${DATA}/g16_water.fchk|${WORK}/fchk.molden|0|[FR-NORM-COORD]\nvibration 1\n  0.00000000   0.00000000  -0.06993359\n|@"
  "raman|${DATA}/water.molden|${WORK}/again.molden|0|[INT]\n10.000000 2.000000\n17.000000 3.000000\n24.000000 4.000000\n|@"
  "xyz|${DATA}/water.molden|${WORK}/water.xyz|0|3\nwater.molden\nO      0.000000     0.000000     0.117300\nH      0.000000     0.757200    -0.469200\n|[FREQ]"
  "gamess|${DATA}/gamess_water_ts.out|${WORK}/gamess.molden|0|[FREQ]\n-512.30\n3651.40\n3751.40\n[FR-COORD]\n|@"
  "nwchem|${DATA}/nwchem_water_freq.out|${WORK}/nwchem.xyz|0|3\nframe 2 of 2\nO      0.000000     0.000000     0.117300\n|[FREQ]"
  "frames|${DATA}/xyz_trajectory.xyz|${WORK}/frames.xyz|0|3\nframe 1 of 3 energy=-76.4089456123\nO      0.000000     0.000000     0.124300\nH      0.000000     0.793800    -0.496100\nH      0.000000    -0.793800    -0.496100\n3\nframe 2 of 3\nO      0.000000     0.000000     0.120000\nH      0.000000     0.790000    -0.490000\nH      0.000000    -0.790000    -0.490000\n4\nframe 3 of 3 energy=-76.41\n|frame 4"
  "no modes|${DATA}/xyz_crlf_water.xyz|${WORK}/plain.molden|0|[Atoms] Angs\n|[FREQ]"
  "missing input|${WORK}/missing.out|${WORK}/water.xyz|1|File does not exist or it has a wrong format\n${WORK}/missing.out\nNo such file or directory\n|@"
  "damaged input|${WORK}/damaged.out|${WORK}/water.molden|1|A damaged \"CARTESIAN COORDINATES (ANGSTROEM)\" block (line|@"
  "other output|${DATA}/water.molden|${WORK}/water.pdb|1|The output is named .xyz or .molden|@")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 in)
  list(GET case 2 out)
  list(GET case 3 expected)
  list(GET case 4 holds)
  list(GET case 5 lacks)
  set(before "")
  if(EXISTS ${out})
    file(READ ${out} before)
  endif()
  execute_process(COMMAND ${PROGRAM} --convert ${in} ${out} RESULT_VARIABLE code
    OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr TIMEOUT 20)
  if(NOT code STREQUAL expected)
    message(FATAL_ERROR "${name}: exit ${code}, not ${expected}\n${stderr}")
  endif()
  if(NOT stdout STREQUAL "")
    message(FATAL_ERROR "${name}: wrote on standard output: ${stdout}")
  endif()
  set(after "")
  if(EXISTS ${out})
    file(READ ${out} after)
  endif()
  if(expected EQUAL 0)
    string(FIND "${after}" "${holds}" at)
    string(FIND "${after}" "${lacks}" bad)
    if(NOT stderr STREQUAL "" OR at LESS 0 OR NOT bad LESS 0)
      message(FATAL_ERROR "${name}: ${out} holds\n${after}\nstandard error: ${stderr}")
    endif()
  else()
    string(FIND "${stderr}" "${holds}" at)
    if(at LESS 0 OR NOT after STREQUAL before)
      message(FATAL_ERROR "${name}: standard error\n${stderr}\nor ${out} changed")
    endif()
  endif()
  file(GLOB left ${WORK}/.~*)
  if(left)
    message(FATAL_ERROR "${name}: left ${left}")
  endif()
endforeach()
if(EXISTS ${WORK}/water.pdb)
  message(FATAL_ERROR "a refused output was written")
endif()

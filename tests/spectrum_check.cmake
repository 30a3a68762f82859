# kelvane --spectrum OUT FILE as scripts run it: no display, the exit code, the message on
# standard error, the rows of the CSV worked by hand.
# cmake -DPROGRAM=<kelvane> -DDATA=<tests/data> -DWORK=<scratch dir> -P spectrum_check.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(ENV{DISPLAY} "")
set(ENV{QT_QPA_PLATFORM} "")
unset(ENV{XDG_RUNTIME_DIR})
# The modes of water.molden without their intensities.
file(READ ${DATA}/water.molden molden)
string(FIND "${molden}" "[INT]" at)
string(SUBSTRING "${molden}" 0 ${at} molden)
file(WRITE ${WORK}/plain.molden "${molden}")

# water.molden: 1601.20, 3651.39 and 3751.39 cm-1 with 10, 17 and 24 km/mol. With W = 10 the
# rows run from floor(1601.2 - 50) to ceil(3751.39 + 50); at 1601 the Lorentzian sum is
# 10 (5/pi)/(0.2^2 + 25) + 17 (5/pi)/(2050.39^2 + 25) + 24 (5/pi)/(2150.39^2 + 25).
# Gaussian, W 20, S 0.96: from floor(0.96 * 1601.2 - 100) = 1437 to ceil(0.96 * 3751.39 + 100)
# = 3702; at 1537 the sum is 10 sqrt(4 ln 2 / pi) / 20 exp(-4 ln 2 (0.152)^2 / 400) + ...
# Each case: name, arguments (with ^ between them), exit code, texts that OUT (exit 0) or
# standard error (otherwise) holds, separated by ^.
set(cases
  "lorentzian|${WORK}/water.csv^${DATA}/water.molden|0|wavenumber,intensity\n1551,0.0062675^\n1601,0.63561^\n3751,1.5213^\n3802,0.015963"
  "gaussian|${WORK}/scaled.csv^${DATA}/water.molden^--shape^gaussian^--fwhm^20^--scale^0.96|0|wavenumber,intensity\n1437,^\n1537,0.46964^\n3601,1.1264^\n3702,"
  "no intensities|${WORK}/plain.csv^${WORK}/plain.molden|0|wavenumber,intensity\n1551,^\n1601,0.063561"
  "picture|${WORK}/water.png^${DATA}/water.molden|0|PNG"
  "vector picture|${WORK}/water.svg^${DATA}/water.molden|0|<svg ^<line ^Wavenumber (cm-¹)"
  "other output|${WORK}/water.txt^${DATA}/water.molden|1|The spectrum is written as .csv, .png or .svg"
  "no modes|${WORK}/none.csv^${DATA}/xyz_crlf_water.xyz|1|No vibrational information in the file"
  "missing|${WORK}/none.csv^${WORK}/missing.out|1|No vibrational information in the file\n${WORK}/missing.out"
  "bad shape|${WORK}/none.csv^${DATA}/water.molden^--shape^voigt|2|bad value 'voigt' for --shape"
  "bad width|${WORK}/none.csv^${DATA}/water.molden^--fwhm^0|2|bad value '0' for --fwhm"
  "one name|${WORK}/none.csv|2|--spectrum takes OUT and FILE")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 arguments)
  list(GET case 2 expected)
  list(GET case 3 holds)
  string(REPLACE "^" ";" arguments "${arguments}")
  string(REPLACE "^" ";" holds "${holds}")
  list(GET arguments 0 out)
  execute_process(COMMAND ${PROGRAM} --spectrum ${arguments} RESULT_VARIABLE code
    OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr TIMEOUT 20)
  if(NOT code STREQUAL expected)
    message(FATAL_ERROR "${name}: exit ${code}, not ${expected}\n${stderr}")
  endif()
  if(NOT stdout STREQUAL "")
    message(FATAL_ERROR "${name}: wrote on standard output: ${stdout}")
  endif()
  set(text "${stderr}")
  if(expected EQUAL 0)
    file(READ ${out} text LIMIT 200000)
  endif()
  foreach(part IN LISTS holds)
    string(FIND "${text}" "${part}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${name}: no '${part}' in\n${text}")
    endif()
  endforeach()
  if(NOT expected EQUAL 0 AND EXISTS ${out})
    message(FATAL_ERROR "${name}: ${out} was written")
  endif()
endforeach()

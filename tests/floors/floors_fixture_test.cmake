# The floors check on the fixture tree (cmake -P): floors that hold pass;
# side's library linking mid, a floor beside its row, fails the check, and
# its line names the header side reached. FIXTURE: the tree; FLOORS_TEST:
# the check; WORK: an empty folder; CXX: the compiler.
cmake_minimum_required(VERSION 3.18)
set(failed FALSE)
foreach(beside OFF ON)
  set(build ${WORK}/beside-${beside})
  file(REMOVE_RECURSE ${build})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${build} -DBESIDE=${beside}
                          -DCMAKE_CXX_COMPILER=${CXX} -DFLOORS_TEST=${FLOORS_TEST}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the fixture does not configure (BESIDE=${beside}):\n${out}")
  endif()
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${build} --output-on-failure
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(beside AND status EQUAL 0)
    message("FAILED: the check let side reach mid, a floor beside its row:\n${out}")
    set(failed TRUE)
  elseif(beside AND NOT out MATCHES "FAILED: floor side reaches mid.h, which its row does not allow")
    message("FAILED: the check refused side without naming what it reached:\n${out}")
    set(failed TRUE)
  elseif(NOT beside AND NOT status EQUAL 0)
    message("FAILED: the check refused floors that hold:\n${out}")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "the floors check does not tell")
endif()
message("the floors check holds the fixture's floors and refuses a floor beside its row")

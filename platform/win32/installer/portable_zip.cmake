# cmake -DFROM=dir -DLICENSE=file -DPOLICIES=dir -DOUT=file.zip -P portable_zip.cmake
# The portable copy: the program, its pictures, its settings file, the licence and the
# policy templates (PolicyDefinitions) in one folder, zipped.
set(stage "${OUT}.d")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}/Z_Palto")
file(GLOB files "${FROM}/Z_PALTO.SCR" "${FROM}/Z_Palto*.dat" "${FROM}/Z_Palto.ini")
file(COPY ${files} DESTINATION "${stage}/Z_Palto")
configure_file("${LICENSE}" "${stage}/Z_Palto/LICENSE.txt" COPYONLY)
file(COPY "${POLICIES}/" DESTINATION "${stage}/Z_Palto/PolicyDefinitions")
file(REMOVE "${OUT}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${OUT}" --format=zip Z_Palto
                WORKING_DIRECTORY "${stage}" RESULT_VARIABLE failed)
file(REMOVE_RECURSE "${stage}")
if(failed)
  message(FATAL_ERROR "could not make ${OUT}")
endif()

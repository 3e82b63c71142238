# cmake -DFROM=dir -DTO=dir -P copy_data.cmake
# Puts the bundled pictures and the settings file next to the program, if the host build made them.
file(GLOB data "${FROM}/Z_Palto*.dat" "${FROM}/Z_Palto.ini")
foreach(f IN LISTS data)
  file(COPY "${f}" DESTINATION "${TO}")
endforeach()

#pragma once
// Resource ids shared by the resource script and the code.
#define kProgramIconGroup 1
#define kProgramIconImage 30001
#define kProgramNameString 1
// The bundled pictures, Z_Palto0.dat to Z_Palto6.dat and Z_PaltoM.dat, as RCDATA.
#define kBundledPicture0 200

#pragma once
// Resource ids shared by the resource script and the code.
#define kProgramIconGroup 1
#define kProgramIconImage 30001
#define kProgramNameString 1

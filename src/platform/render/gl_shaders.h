#pragma once
// The renderer's GLSL sources, without their version line (chosen at run time for GL ES 3 or
// desktop GL 3.3).

namespace ls::gl_shaders {

extern const char* const kMeshVs;
extern const char* const kMeshFs;
extern const char* const kShadowVs;
extern const char* const kShadowFs;
extern const char* const kFieldVs;
extern const char* const kFieldFs;
extern const char* const kUiVs;
extern const char* const kUiFs;

}  // namespace ls::gl_shaders

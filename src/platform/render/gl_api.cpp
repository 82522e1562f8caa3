/*
 * Looks up each GL entry point by name into a local table and copies it to the shared one only
 * when none is missing, so a failed load leaves the previous table as it was.
 */
#include "platform/render/gl_api.h"

#include <SDL.h>

namespace ls::gl {

namespace {
Api gApi;
}

const Api& api() {
    return gApi;
}

bool load(std::string* error) {
    Api loaded;
#define LS_GL_LOAD(type, name)                                               \
    loaded.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
    if (!loaded.name) {                                                      \
        if (error) *error = "the GL driver has no gl" #name;                 \
        return false;                                                        \
    }
    LS_GL_FUNCTIONS(LS_GL_LOAD)
#undef LS_GL_LOAD
    gApi = loaded;
    return true;
}

}  // namespace ls::gl

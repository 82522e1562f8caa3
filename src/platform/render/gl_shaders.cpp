/*
 * Holds the GLSL sources as vertex and fragment pairs for lit meshes, ground shadows, glowing
 * fields and screen-space quads. Values pass from per-vertex and per-instance attributes to the
 * vertex shader's outputs, which the fragment shader of the pair reads by the same names, so both
 * halves must change together. Attribute locations are fixed in the text, and the code that sets
 * up the vertex arrays has to use the same numbers.
 */
#include "platform/render/gl_shaders.h"

namespace ls::gl_shaders {

// The normal matrix arrives ready made as three columns per instance, which avoids inverting the
// model matrix for each vertex. Texture coordinates are scaled first and then offset: 0.5 with
// scale 2 and offset 0.25 gives 1.25.
const char* const kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iUv;
layout(location = 10) in vec3 iNormal0;
layout(location = 11) in vec3 iNormal1;
layout(location = 12) in vec3 iNormal2;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
    vUv = aUv * iUv.xy + iUv.zw;
    vColor = aColor * iColor;
    gl_Position = uViewProj * (model * vec4(aPos, 1.0));
}
)";

// uLightDir is the way the light travels, hence the minus sign: a surface facing the light gets 1,
// one turned away gets 0. The normal is normalised again because interpolation shortens it. uUnlit
// at 1 selects the plain colour, and alpha is not lit.
const char* const kMeshFs = R"(
precision highp float;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uUnlit;
out vec4 oColor;
void main() {
    vec4 base = texture(uTex, vUv) * vColor;
    float diffuse = max(dot(normalize(vNormal), -uLightDir), 0.0);
    vec3 lit = base.rgb * (uAmbient + uLightColor * diffuse);
    oColor = vec4(mix(lit, base.rgb, uUnlit), base.a);
}
)";

// Flat discs on the ground, darkest in the middle.
const char* const kShadowVs = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iDisc;
layout(location = 2) in float iAlpha;
uniform mat4 uViewProj;
out vec2 vCorner;
out float vAlpha;
void main() {
    vCorner = aCorner;
    vAlpha = iAlpha;
    gl_Position = uViewProj * vec4(iDisc.xyz + vec3(aCorner.x, 0.0, aCorner.y) * iDisc.w, 1.0);
}
)";

// Full strength out to r = 0.25, half at 0.625 and nothing from 1 on, so the corners of the quad
// stay invisible without a discard.
const char* const kShadowFs = R"(
precision highp float;
in vec2 vCorner;
in float vAlpha;
out vec4 oColor;
void main() {
    float r = length(vCorner);
    oColor = vec4(0.0, 0.0, 0.0, vAlpha * (1.0 - smoothstep(0.25, 1.0, r)));
}
)";

// Particle effects: a camera-facing disc with a soft halo and rings running outward.
const char* const kFieldVs = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iField;
layout(location = 2) in vec4 iColor;
layout(location = 3) in float iPhase;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uEye;
out vec2 vCorner;
out vec4 vColor;
out float vPhase;
void main() {
    vCorner = aCorner;
    vColor = iColor;
    vPhase = iPhase;
    // Pulled toward the eye by its radius so the ground and its own object do not cut the disc.
    vec3 toEye = uEye - iField.xyz;
    float dist = length(toEye);
    vec3 centre = iField.xyz + toEye / max(dist, 1e-4) * min(iField.w * 0.5, dist * 0.5);
    vec3 p = centre + (uRight * aCorner.x + uUp * aCorner.y) * (iField.w * 0.5);
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Glow is multiplied into the colour because additive blending takes its strength from there.
// Rings lie 0.4 apart in r, and raising vPhase by 1 moves them outward by 0.32.
const char* const kFieldFs = R"(
precision highp float;
in vec2 vCorner;
in vec4 vColor;
in float vPhase;
out vec4 oColor;
void main() {
    float r = length(vCorner);
    if (r > 1.0) discard;
    float edge = 1.0 - smoothstep(0.75, 1.0, r);
    float halo = exp(-r * r * 5.0) * 0.55;
    float wave = fract(r * 2.5 - vPhase * 0.8);
    float rings = smoothstep(0.0, 0.12, wave) * (1.0 - smoothstep(0.12, 0.3, wave)) * 0.6;
    float rim = smoothstep(0.82, 0.92, r) * (1.0 - smoothstep(0.92, 1.0, r)) * 0.5;
    float glow = (halo + rings * (1.0 - r * 0.6) + rim) * edge * vColor.a;
    oColor = vec4(vColor.rgb * glow, 1.0);
}
)";

// Positions are pixels from the top left, so y is flipped for clip space. On a screen 800 wide, x
// = 200 becomes -0.5.
const char* const kUiVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aClip;
uniform vec2 uScreen;
out vec2 vPos;
out vec2 vUv;
out vec4 vColor;
out vec4 vClip;
void main() {
    vPos = aPos;
    vUv = aUv;
    vColor = aColor;
    vClip = aClip;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// vClip is left, top, right, bottom in pixels. It applies only when right is greater than left, so
// a rectangle of zeros means no clipping.
const char* const kUiFs = R"(
precision highp float;
in vec2 vPos;
in vec2 vUv;
in vec4 vColor;
in vec4 vClip;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
    if (vClip.z > vClip.x && (vPos.x < vClip.x || vPos.y < vClip.y || vPos.x > vClip.z || vPos.y > vClip.w))
        discard;
    oColor = texture(uTex, vUv) * vColor;
}
)";

}  // namespace ls::gl_shaders

// The GL side of the renderer: GPU copies of meshes and textures, and frame submission. The
// shader sources are in gl_shaders.cpp.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/render/gl_api.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/renderer.h"

namespace ls {

using namespace gl_shaders;

namespace {

// One corner of a UI quad as drawUi streams it into uiVbo. The attribute offsets set up for uiVao
// in Gpu::init come from this layout. The clip rectangle travels with each corner, so quads with
// different clips can still share a draw call.
struct UiVertex {
    Vec2 pos, uv;
    Vec4 color, clip;
};

// A linked shader program and its uniform locations. The four programs share this one struct: a
// uniform that a program lacks keeps location -1, and GL ignores writes to -1.
struct Program {
    GLuint id = 0;
    GLint viewProj = -1, tex = -1, lightDir = -1, lightColor = -1, ambient = -1, unlit = -1, screen = -1,
          right = -1, up = -1, eye = -1;
};

RenderSystem::Gpu* gActive = nullptr;  // the attached GPU, for the asset release hooks

}  // namespace

// Owns every GL object of one attached renderer. RenderSystem::render calls bindTexture for the
// textures wanted ahead and then submit, which draws the frame queue through drawBatches and
// drawUi; these upload meshes and textures on first use or when their version changes. Freed
// assets only leave their GL names in the dead lists, which collect deletes at the start of the
// next submit. There is no destructor that frees GL objects, so destroy must run before a Gpu is
// dropped.
struct RenderSystem::Gpu {
    struct MeshGpu {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        // Version of the mesh data last uploaded, compared with Mesh::version() in meshGpu.
        std::uint64_t version = 0;
    };
    struct TextureGpu {
        GLuint id = 0;
    };

    // Picks the GLSL version line in compile, so it must be set before init.
    bool gles = true;
    Program mesh, shadow, field, ui;
    GLuint instanceVbo = 0, quadVbo = 0, shadowVao = 0, fieldVao = 0, uiVao = 0, uiVbo = 0, uiIbo = 0;
    GLuint shadowVbo = 0, fieldVbo = 0, white = 0;
    // Bytes of storage each streamed buffer has now, kept by stream; 0 until its first use.
    std::size_t instanceCapacity = 0, uiCapacity = 0, shadowCapacity = 0, fieldCapacity = 0;
    std::unordered_map<const Mesh*, MeshGpu> meshes;
    // A few dozen, searched in place: a texture first drawn mid-match then takes no memory.
    std::vector<std::pair<const Texture*, TextureGpu>> textures;
    // GL names waiting for collect. The release hooks only append here, so freeing an asset makes
    // no GL call itself.
    std::vector<GLuint> deadBuffers, deadVaos, deadTextures;
    std::vector<UiVertex> uiVertices;
    // Index pattern shared by all UI quads, six per quad; a copy of what uiIbo holds.
    std::vector<std::uint32_t> uiIndices;
    std::vector<float> scratch;
    RenderStats* stats = nullptr;

    // attachGpu calls gl::load before it creates a Gpu, because everything below calls GL through
    // this table.
    const gl::Api& g = gl::api();

    // Release hook for meshes. The entry has to go because the map is keyed by address: a later
    // mesh at the same address would otherwise find the old buffers and could match their version.
    // A mesh that was never drawn has no entry and nothing happens.
    static void releaseMesh(Mesh& m) {
        if (!gActive) return;
        auto it = gActive->meshes.find(&m);
        if (it == gActive->meshes.end()) return;
        gActive->deadBuffers.insert(gActive->deadBuffers.end(), {it->second.vbo, it->second.ibo});
        gActive->deadVaos.push_back(it->second.vao);
        gActive->meshes.erase(it);
    }
    // Release hook for textures, with the same need to forget the address as releaseMesh. The last
    // entry is moved into the gap, so removal shifts nothing but the list keeps no order.
    static void releaseTexture(Texture& t) {
        if (!gActive) return;
        auto& list = gActive->textures;
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == &t; });
        if (it == list.end()) return;
        gActive->deadTextures.push_back(it->second.id);
        *it = list.back();
        list.pop_back();
    }

    GLuint compile(GLenum kind, const char* body, std::string* error) {
        // GLSL wants the version line before anything else, so it is put in front of a body that
        // serves both GLES and desktop GL.
        const std::string source = std::string(gles ? "#version 300 es\n" : "#version 330 core\n") + body;
        const char* text = source.c_str();
        GLuint s = g.CreateShader(kind);
        g.ShaderSource(s, 1, &text, nullptr);
        g.CompileShader(s);
        GLint ok = 0;
        g.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            // Zero-filled, so the text is terminated even if GL writes nothing; longer logs are
            // cut to fit.
            char log[1024] = {};
            g.GetShaderInfoLog(s, sizeof log, nullptr, log);
            if (error) *error = std::string("shader compile failed: ") + log;
            g.DeleteShader(s);
            return 0;
        }
        return s;
    }

    // Compiles both stages, links them into p and looks up the uniforms. After a failed link p.id
    // stays set, and the destroy call that attachGpu makes when init fails deletes that program.
    bool link(Program& p, const char* vs, const char* fs, std::string* error) {
        GLuint v = compile(GL_VERTEX_SHADER, vs, error);
        if (!v) return false;
        GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
        if (!f) {
            g.DeleteShader(v);
            return false;
        }
        p.id = g.CreateProgram();
        g.AttachShader(p.id, v);
        g.AttachShader(p.id, f);
        g.LinkProgram(p.id);
        // Deleting an attached shader only marks it; GL frees it together with the program.
        g.DeleteShader(v);
        g.DeleteShader(f);
        GLint ok = 0;
        g.GetProgramiv(p.id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            g.GetProgramInfoLog(p.id, sizeof log, nullptr, log);
            if (error) *error = std::string("shader link failed: ") + log;
            return false;
        }
        p.viewProj = g.GetUniformLocation(p.id, "uViewProj");
        p.tex = g.GetUniformLocation(p.id, "uTex");
        p.lightDir = g.GetUniformLocation(p.id, "uLightDir");
        p.lightColor = g.GetUniformLocation(p.id, "uLightColor");
        p.ambient = g.GetUniformLocation(p.id, "uAmbient");
        p.unlit = g.GetUniformLocation(p.id, "uUnlit");
        p.screen = g.GetUniformLocation(p.id, "uScreen");
        p.right = g.GetUniformLocation(p.id, "uRight");
        p.up = g.GetUniformLocation(p.id, "uUp");
        p.eye = g.GetUniformLocation(p.id, "uEye");
        return true;
    }

    // Builds the programs, the buffers, the three fixed vertex arrays and the white texture. It
    // may stop halfway, leaving later names at 0, which destroy copes with. A GL error at the end
    // returns false without filling `error`, so attachGpu supplies a general message.
    bool init(std::string* error) {
        textures.reserve(64);
        if (!link(mesh, kMeshVs, kMeshFs, error) || !link(shadow, kShadowVs, kShadowFs, error) ||
            !link(field, kFieldVs, kFieldFs, error) || !link(ui, kUiVs, kUiFs, error))
            return false;
        GLuint buffers[6];
        g.GenBuffers(6, buffers);
        instanceVbo = buffers[0];
        quadVbo = buffers[1];
        uiVbo = buffers[2];
        uiIbo = buffers[3];
        shadowVbo = buffers[4];
        fieldVbo = buffers[5];

        // Two triangles covering -1 to 1 on both axes, the six vertices that each shadow and each
        // field draws as one instance.
        const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
        g.BindBuffer(GL_ARRAY_BUFFER, quadVbo);
        g.BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);

        GLuint vaos[3];
        g.GenVertexArrays(3, vaos);
        shadowVao = vaos[0];
        fieldVao = vaos[1];
        uiVao = vaos[2];

        g.BindVertexArray(shadowVao);
        g.BindBuffer(GL_ARRAY_BUFFER, quadVbo);
        g.EnableVertexAttribArray(0);
        g.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        // VertexAttribPointer records the buffer bound at the time of the call, so attribute 0
        // keeps reading quadVbo while the ones below read shadowVbo.
        g.BindBuffer(GL_ARRAY_BUFFER, shadowVbo);
        // Four floats starting at a three-float centre: the fourth is the radius that follows it.
        // Keep the two fields adjacent and in this order in BlobShadow.
        attrib(1, 4, sizeof(BlobShadow), offsetof(BlobShadow, centre), 1);
        attrib(2, 1, sizeof(BlobShadow), offsetof(BlobShadow, alpha), 1);

        g.BindVertexArray(fieldVao);
        g.BindBuffer(GL_ARRAY_BUFFER, quadVbo);
        g.EnableVertexAttribArray(0);
        g.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        g.BindBuffer(GL_ARRAY_BUFFER, fieldVbo);
        // The fourth float is FieldGlow::size, which must stay directly after centre.
        attrib(1, 4, sizeof(FieldGlow), offsetof(FieldGlow, centre), 1);
        attrib(2, 4, sizeof(FieldGlow), offsetof(FieldGlow, color), 1);
        attrib(3, 1, sizeof(FieldGlow), offsetof(FieldGlow, phase), 1);

        g.BindVertexArray(uiVao);
        g.BindBuffer(GL_ARRAY_BUFFER, uiVbo);
        // The index buffer binding is part of the vertex array's state, so binding uiVao later
        // brings uiIbo back with it.
        g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
        attrib(0, 2, sizeof(UiVertex), offsetof(UiVertex, pos), 0);
        attrib(1, 2, sizeof(UiVertex), offsetof(UiVertex, uv), 0);
        attrib(2, 4, sizeof(UiVertex), offsetof(UiVertex, color), 0);
        attrib(3, 4, sizeof(UiVertex), offsetof(UiVertex, clip), 0);
        g.BindVertexArray(0);

        g.GenTextures(1, &white);
        g.BindTexture(GL_TEXTURE_2D, white);
        const std::uint8_t px[4] = {255, 255, 255, 255};
        g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // The default minifying filter expects mipmaps; with only one level the texture would be
        // incomplete and not sample as white.
        g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return g.GetError() == GL_NO_ERROR;
    }

    // Points one float attribute of the bound vertex array at the bound array buffer. A divisor of
    // 0 advances it per vertex, 1 per instance.
    void attrib(GLuint index, GLint size, std::size_t stride, std::size_t offset, GLuint divisor) {
        g.EnableVertexAttribArray(index);
        g.VertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(offset));
        g.VertexAttribDivisor(index, divisor);
    }

    // Queues every remaining name, deletes them all through collect, then deletes the programs. It
    // also works on a Gpu whose init failed partway. The context must be current.
    void destroy() {
        for (auto& [m, gm] : meshes) {
            deadBuffers.insert(deadBuffers.end(), {gm.vbo, gm.ibo});
            deadVaos.push_back(gm.vao);
        }
        meshes.clear();
        for (auto& [t, gt] : textures) {
            deadTextures.push_back(gt.id);
            // The Texture outlives this Gpu, so its record of the upload is cleared and no deleted
            // name stays behind in it.
            const_cast<Texture*>(t)->gpuHandle = 0;
            const_cast<Texture*>(t)->gpuVersion = 0;
        }
        textures.clear();
        deadBuffers.insert(deadBuffers.end(), {instanceVbo, quadVbo, uiVbo, uiIbo, shadowVbo, fieldVbo});
        deadVaos.insert(deadVaos.end(), {shadowVao, fieldVao, uiVao});
        deadTextures.push_back(white);
        collect();
        for (Program* p : {&mesh, &shadow, &field, &ui})
            if (p->id) g.DeleteProgram(p->id);
    }

    // Deletes the queued names and empties the lists. Zeros come from objects that were never
    // created; dropping them first lets a list of nothing but zeros skip its GL call.
    void collect() {
        std::erase(deadBuffers, 0u);
        std::erase(deadVaos, 0u);
        std::erase(deadTextures, 0u);
        if (!deadBuffers.empty())
            g.DeleteBuffers(static_cast<GLsizei>(deadBuffers.size()), deadBuffers.data());
        if (!deadVaos.empty()) g.DeleteVertexArrays(static_cast<GLsizei>(deadVaos.size()), deadVaos.data());
        if (!deadTextures.empty())
            g.DeleteTextures(static_cast<GLsizei>(deadTextures.size()), deadTextures.data());
        deadBuffers.clear();
        deadVaos.clear();
        deadTextures.clear();
    }

    // Binds t on the active texture unit, creating and uploading it if needed; null binds white,
    // so untextured draws use the same shader path. The const is cast away only to record the
    // upload in the texture.
    GLuint bindTexture(const Texture* t) {
        if (!t) {
            g.BindTexture(GL_TEXTURE_2D, white);
            return white;
        }
        auto it = std::find_if(textures.begin(), textures.end(), [&](const auto& e) { return e.first == t; });
        const bool fresh = it == textures.end();
        if (fresh) it = textures.insert(textures.end(), {t, TextureGpu{}});
        Texture& tex = *const_cast<Texture*>(t);
        if (fresh) g.GenTextures(1, &it->second.id);
        g.BindTexture(GL_TEXTURE_2D, it->second.id);
        // A texture new to this Gpu is uploaded whatever its recorded version says, as its GL
        // object is still empty.
        if (fresh || tex.gpuVersion != tex.version()) {
            g.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
            g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex.width(), tex.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         tex.pixels().data());
            if (tex.mipmaps) g.GenerateMipmap(GL_TEXTURE_2D);
            // Filters and wrapping are applied only along with an upload, so changing
            // linearFilter, mipmaps or repeat on an uploaded texture shows once its version
            // changes too.
            const GLint mag = tex.linearFilter ? GL_LINEAR : GL_NEAREST;
            const GLint min =
                tex.mipmaps ? (tex.linearFilter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
            const GLint wrap = tex.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
            g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
            g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
            tex.gpuHandle = it->second.id;
            tex.gpuVersion = tex.version();
            ++stats->textureUploads;
        }
        return it->second.id;
    }

    // Returns the GL copy of m and leaves its vertex array bound, which drawBatches relies on.
    // Vertices and indices are sent again only when the version differs; the buffer names stay the
    // same, so the vertex array remains valid.
    MeshGpu& meshGpu(const Mesh* m) {
        auto [it, fresh] = meshes.try_emplace(m);
        MeshGpu& gm = it->second;
        if (fresh) {
            g.GenVertexArrays(1, &gm.vao);
            GLuint b[2];
            g.GenBuffers(2, b);
            gm.vbo = b[0];
            gm.ibo = b[1];
        }
        g.BindVertexArray(gm.vao);
        if (gm.version != m->version()) {
            g.BindBuffer(GL_ARRAY_BUFFER, gm.vbo);
            g.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->vertices().size() * sizeof(Vertex)),
                         m->vertices().data(), GL_STATIC_DRAW);
            attrib(0, 3, sizeof(Vertex), offsetof(Vertex, position), 0);
            attrib(1, 3, sizeof(Vertex), offsetof(Vertex, normal), 0);
            attrib(2, 2, sizeof(Vertex), offsetof(Vertex, uv), 0);
            attrib(3, 4, sizeof(Vertex), offsetof(Vertex, color), 0);
            g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm.ibo);
            g.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(m->indices().size() * sizeof(std::uint32_t)),
                         m->indices().data(), GL_STATIC_DRAW);
            gm.indexCount = static_cast<GLsizei>(m->indices().size());
            gm.version = m->version();
            ++stats->meshUploads;
        }
        return gm;
    }

    // Streams `bytes` into `buffer`, growing it (orphaning the old storage) when needed.
    void stream(GLuint buffer, const void* data, std::size_t bytes, std::size_t& capacity) {
        g.BindBuffer(GL_ARRAY_BUFFER, buffer);
        if (bytes > capacity) {
            // At least doubling keeps reallocations rare. With a capacity of 600, a request for
            // 1000 bytes gives 1200, while one for 5000 gives exactly 5000.
            capacity = std::max(bytes, capacity * 2);
            g.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
        }
        if (bytes) g.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    }

    // Draws each batch with one instanced call. The mesh program must be in use and instanceVbo
    // must already hold the frame's instances.
    void drawBatches(const std::vector<MeshBatch>& batches) {
        for (const MeshBatch& b : batches) {
            MeshGpu& gm = meshGpu(b.mesh);
            // Bound after meshGpu, since an upload there leaves the mesh's own vertex buffer bound
            // and the attributes below would read from it.
            g.BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            // GL 3.3 and GLES 3.0 have no base instance for draws, so the attributes are pointed
            // at the batch's first instance instead. At 144 bytes an instance, first = 10 starts
            // at byte 1440. This is redone per batch because batches of the same mesh share a
            // vertex array.
            const std::size_t base = b.first * sizeof(MeshInstance);
            // A matrix attribute takes one location per column, here 4 to 7.
            for (GLuint c = 0; c < 4; ++c)
                attrib(4 + c, 4, sizeof(MeshInstance),
                       base + offsetof(MeshInstance, model) + c * sizeof(Vec4), 1);
            attrib(8, 4, sizeof(MeshInstance), base + offsetof(MeshInstance, color), 1);
            attrib(9, 4, sizeof(MeshInstance), base + offsetof(MeshInstance, uvScaleOffset), 1);
            // The normal columns are stored as four floats but read as three; the stride steps
            // over the unused w.
            attrib(10, 3, sizeof(MeshInstance), base + offsetof(MeshInstance, normal0), 1);
            attrib(11, 3, sizeof(MeshInstance), base + offsetof(MeshInstance, normal1), 1);
            attrib(12, 3, sizeof(MeshInstance), base + offsetof(MeshInstance, normal2), 1);
            g.ActiveTexture(GL_TEXTURE0);
            bindTexture(b.texture);
            g.Uniform1f(mesh.unlit, b.unlit ? 1.0f : 0.0f);
            g.DrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.count));
            ++stats->drawCalls;
            stats->meshInstances += static_cast<int>(b.count);
        }
    }

    // Expands the quads into vertices and draws them in list order. Depth testing is off by then,
    // so later quads cover earlier ones, and runs are only formed from neighbours, never by
    // reordering.
    void drawUi(const UiDrawList& list, int w, int h) {
        if (list.quads.empty()) return;
        uiVertices.clear();
        // Room for as many quads as the list has room for: it grows rarely, and this with it.
        if (uiVertices.capacity() < list.quads.capacity() * 4) uiVertices.reserve(list.quads.capacity() * 4);
        for (const UiQuad& qd : list.quads) {
            const Vec4 c = qd.color.vec4();
            const Vec4 clip(qd.clipMin, qd.clipMax);
            // Corners go round the quad: min, right of min, max, left of max. The index pattern
            // below depends on this order.
            uiVertices.push_back({qd.min, qd.uvMin, c, clip});
            uiVertices.push_back({{qd.max.x, qd.min.y}, {qd.uvMax.x, qd.uvMin.y}, c, clip});
            uiVertices.push_back({qd.max, qd.uvMax, c, clip});
            uiVertices.push_back({{qd.min.x, qd.max.y}, {qd.uvMin.x, qd.uvMax.y}, c, clip});
        }
        g.BindVertexArray(uiVao);
        stream(uiVbo, uiVertices.data(), uiVertices.size() * sizeof(UiVertex), uiCapacity);
        // Indices for as many quads as ever drawn; they never change.
        if (uiIndices.size() < list.quads.size() * 6) {
            // Starting at 1024 quads means 6144 indices are made at once, and smaller lists never
            // touch the index buffer again.
            const std::size_t quads = std::max<std::size_t>(list.quads.size(), 1024);
            uiIndices.resize(quads * 6);
            for (std::uint32_t i = 0; i < quads; ++i) {
                const std::uint32_t v = i * 4;
                // Two triangles sharing the diagonal from min to max. Quad 1 has v = 4 and gives
                // 4, 5, 6 and 4, 6, 7.
                const std::uint32_t six[] = {v, v + 1, v + 2, v, v + 2, v + 3};
                std::copy(six, six + 6, uiIndices.begin() + i * 6);
            }
            // Goes to uiIbo because uiVao is bound above; with another vertex array bound this
            // would overwrite that one's indices.
            g.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(uiIndices.size() * sizeof(std::uint32_t)), uiIndices.data(),
                         GL_STATIC_DRAW);
        }
        g.UseProgram(ui.id);
        g.Uniform2f(ui.screen, static_cast<float>(w), static_cast<float>(h));
        g.Uniform1i(ui.tex, 0);
        g.ActiveTexture(GL_TEXTURE0);
        // One call per run of quads sharing a texture.
        std::size_t start = 0;
        // Runs one step past the end so that the last run is drawn too. For textures A, A, B: at i
        // = 2 quads 0 and 1 are drawn with 12 indices, and at i = 3 quad 2 is drawn with 6 indices
        // from byte 48.
        for (std::size_t i = 1; i <= list.quads.size(); ++i) {
            if (i < list.quads.size() && list.quads[i].texture == list.quads[start].texture) continue;
            bindTexture(list.quads[start].texture);
            g.DrawElements(GL_TRIANGLES, static_cast<GLsizei>((i - start) * 6), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(start * 6 * sizeof(std::uint32_t)));
            ++stats->drawCalls;
            start = i;
        }
    }

    // Draws a whole frame into the current framebuffer: opaque meshes, shadows, transparent
    // meshes, fields, then UI. Without a camera only the clear and the UI happen. It sets the
    // state it depends on itself, so the order of the blend and depth calls matters.
    void submit(const FrameQueue& q, int w, int h) {
        collect();
        g.Viewport(0, 0, w, h);
        g.ClearColor(q.clearColor.r, q.clearColor.g, q.clearColor.b, 1);
        // Clearing the depth buffer obeys the depth mask, so writes must be on before Clear.
        g.DepthMask(GL_TRUE);
        g.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        g.Disable(GL_CULL_FACE);

        if (q.hasCamera) {
            const Mat4 vp = q.projection * q.view;
            // Opaque and transparent batches both index into this one upload, so it has to come
            // before either is drawn.
            stream(instanceVbo, q.instances.data(), q.instances.size() * sizeof(MeshInstance),
                   instanceCapacity);

            g.Enable(GL_DEPTH_TEST);
            g.DepthFunc(GL_LEQUAL);
            g.Disable(GL_BLEND);
            g.UseProgram(mesh.id);
            g.UniformMatrix4fv(mesh.viewProj, 1, GL_FALSE, &vp[0][0]);
            g.Uniform3f(mesh.lightDir, q.lightDirection.x, q.lightDirection.y, q.lightDirection.z);
            g.Uniform3f(mesh.lightColor, q.lightColor.x, q.lightColor.y, q.lightColor.z);
            g.Uniform3f(mesh.ambient, q.ambient.x, q.ambient.y, q.ambient.z);
            g.Uniform1i(mesh.tex, 0);
            drawBatches(q.opaque);

            g.Enable(GL_BLEND);
            // Colour blends by source alpha, while alpha itself adds up as coverage: drawing 0.5
            // over the cleared 1 gives 0.5 + 1 * 0.5 = 1, so the frame stays opaque.
            g.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // From here on things are still hidden by opaque meshes but write no depth, so they
            // don't cut each other out.
            g.DepthMask(GL_FALSE);
            if (!q.shadows.empty()) {
                g.Enable(GL_POLYGON_OFFSET_FILL);
                // Pulls the shadows slightly towards the viewer in depth, so they win against
                // ground lying in the same plane instead of flickering with it.
                g.PolygonOffset(-1, -4);
                g.UseProgram(shadow.id);
                g.UniformMatrix4fv(shadow.viewProj, 1, GL_FALSE, &vp[0][0]);
                g.BindVertexArray(shadowVao);
                stream(shadowVbo, q.shadows.data(), q.shadows.size() * sizeof(BlobShadow), shadowCapacity);
                g.DrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(q.shadows.size()));
                ++stats->drawCalls;
                g.Disable(GL_POLYGON_OFFSET_FILL);
            }
            if (!q.transparent.empty()) {
                // Uniforms belong to the program, so the matrix and light values set for the
                // opaque pass still hold.
                g.UseProgram(mesh.id);
                drawBatches(q.transparent);
            }
            if (!q.fields.empty()) {
                // Purely additive, so the result doesn't depend on the order of the fields and
                // they need no sorting. The blend function is set again before the UI.
                g.BlendFunc(GL_ONE, GL_ONE);
                g.UseProgram(field.id);
                g.UniformMatrix4fv(field.viewProj, 1, GL_FALSE, &vp[0][0]);
                // The first two rows of the view's rotation are the camera's right and up axes in
                // world space. Matrices are indexed by column first, hence the changing first
                // index.
                const Vec3 right(q.view[0][0], q.view[1][0], q.view[2][0]);
                const Vec3 up(q.view[0][1], q.view[1][1], q.view[2][1]);
                g.Uniform3f(field.right, right.x, right.y, right.z);
                g.Uniform3f(field.up, up.x, up.y, up.z);
                g.Uniform3f(field.eye, q.cameraPosition.x, q.cameraPosition.y, q.cameraPosition.z);
                g.BindVertexArray(fieldVao);
                stream(fieldVbo, q.fields.data(), q.fields.size() * sizeof(FieldGlow), fieldCapacity);
                g.DrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(q.fields.size()));
                ++stats->drawCalls;
            }
        }

        g.Disable(GL_DEPTH_TEST);
        g.DepthMask(GL_TRUE);
        g.Enable(GL_BLEND);
        g.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        drawUi(q.ui, w, h);
        g.BindVertexArray(0);
    }
};

// A game's HUD draws some hundreds of quads; room for more than that is made once.
RenderSystem::RenderSystem(Engine& engine) : engine_(engine) {
    queue_.ui.quads.reserve(1024);
    uploadAhead_.reserve(64);
}

// If a GPU is still attached this makes GL calls, so the context must be current; after detachGpu
// it makes none.
RenderSystem::~RenderSystem() {
    detachGpu();
}

bool RenderSystem::attachGpu(bool gles, std::string* error) {
    // Comes first, so a failed attach leaves no GPU attached even where there was one before.
    detachGpu();
    std::string why;
    if (!gl::load(&why)) {
        if (error) *error = why;
        return false;
    }
    auto gpu = std::make_unique<Gpu>();
    gpu->gles = gles;
    gpu->stats = &stats_;
    if (!gpu->init(&why)) {
        gpu->destroy();
        if (error) *error = why.empty() ? "GL setup failed" : why;
        return false;
    }
    // The Gpu is taken over and the hooks installed only once init has succeeded, so a failure
    // leaves none of them pointing at a half-built one.
    gpu_ = std::move(gpu);
    gActive = gpu_.get();
    Mesh::setReleaseHook(&Gpu::releaseMesh);
    Texture::setReleaseHook(&Gpu::releaseTexture);
    // Made for a run that drew nothing and kept (assets outlive scenes): made now, not on the
    // frame that first shows them.
    Texture::paintAllWaiting();
    Mesh::buildAllWaiting();
    return true;
}

void RenderSystem::detachGpu() {
    if (!gpu_) return;
    gpu_->destroy();
    // The hooks and gActive are shared by all render systems; they are cleared only if they still
    // serve this one, not another that attached later.
    if (gActive == gpu_.get()) {
        gActive = nullptr;
        Mesh::setReleaseHook(nullptr);
        Texture::setReleaseHook(nullptr);
    }
    gpu_.reset();
}

// Builds the queue and counts its UI quads even without a GPU, then stops there.
void RenderSystem::render() {
    stats_ = {};
    prepareFrame();
    stats_.uiQuads = static_cast<int>(queue_.ui.quads.size());
    if (!gpu_) return;
    gpu_->stats = &stats_;
    // Starts after prepareFrame, so the time covers the uploads ahead and the submission but not
    // the CPU work of building the queue.
    const auto t0 = std::chrono::steady_clock::now();
    // Out of view now but drawn soon: uploaded ahead, so the first sight of them mid-match is no
    // upload (nor the driver's setting-up for it).
    for (const Texture* t : uploadAhead_) gpu_->bindTexture(t);
    uploadAhead_.clear();
    gpu_->submit(queue_, width_, height_);
    stats_.submitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace ls

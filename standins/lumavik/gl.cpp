// The OpenGL side: a shader that maps every pixel of a view to a direction and the direction to
// the fisheye picture, sampled from three luma/chroma textures.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "renderer.h"

namespace lumavik {
namespace {

// The quad's clip-space corners become v_uv with (0, 0) at the top left and v growing downwards:
// a_pos (-1, 1) gives v_uv (0, 0) and (1, -1) gives (1, 1). This matches the view and picture
// frames, whose y also runs down.
const char *const kVertex = R"(#version 120
attribute vec2 a_pos;
varying vec2 v_uv;
void main() {
    v_uv = vec2(a_pos.x * 0.5 + 0.5, 0.5 - a_pos.y * 0.5);
    gl_Position = vec4(a_pos, 0.0, 1.0);
}
)";

// source() maps each view position v_uv to a picture position in source pixels for the view's
// u_mode (0 circle, 1 panorama, 2 perspective, 3 sphere, any other the little planet). A pixel
// outside the lens or the texture is black. One within 1.5 pixels of the edge of any of the first
// u_rectCount rectangles is green; these rectangles are fractions of the picture, scaled by u_tex.
// Every other pixel converts its sampled luma and chroma to RGB with fixed factors. In panorama
// mode, elevation runs from tilt at the top to tilt - zoom at the bottom.
const char *const kFragment = R"(#version 120
uniform sampler2D u_y;
uniform sampler2D u_u;
uniform sampler2D u_v;
uniform vec2 u_tex;
uniform vec2 u_center;
uniform float u_radius;
uniform float u_halfFov;
uniform float u_rot;
uniform int u_model;
uniform int u_mount;
uniform int u_mode;
uniform vec2 u_vp;
uniform vec3 u_view;
uniform float u_span;
uniform vec4 u_rects[8];
uniform int u_rectCount;
varying vec2 v_uv;
const float PI = 3.14159265358979;

vec3 dirOf(float phi, float e) {
    return vec3(cos(e) * cos(phi), cos(e) * sin(phi), sin(e));
}

vec3 toCamera(vec3 d) {
    if (u_mount == 1) return vec3(d.x, -d.z, d.y);
    if (u_mount == 2) return d;
    return vec3(d.x, -d.y, -d.z);
}

vec3 fromCamera(vec3 c) {
    if (u_mount == 1) return vec3(c.x, c.z, -c.y);
    if (u_mount == 2) return c;
    return vec3(c.x, -c.y, -c.z);
}

// Picture position (pixels) of a camera-frame direction; false outside the lens.
bool lens(vec3 c, out vec2 s) {
    c = normalize(c);
    float th = acos(clamp(c.z, -1.0, 1.0));
    if (th > u_halfFov) return false;
    float r = u_model == 1 ? u_radius * sin(th * 0.5) / sin(u_halfFov * 0.5) : u_radius * th / u_halfFov;
    if (r < 1e-4) { s = u_center; return true; }
    float psi = atan(c.y, c.x) + u_rot;
    s = u_center + r * vec2(cos(psi), sin(psi));
    return true;
}

bool source(vec2 t, out vec2 s) {
    vec2 p = (t - 0.5) * u_vp;
    float fit = min(u_vp.x, u_vp.y) * 0.5;
    if (u_mode == 0) {
        p = p / fit * u_radius / u_view.z;
        float c = cos(u_view.x), n = sin(u_view.x);
        s = u_center + vec2(c * p.x - n * p.y, n * p.x + c * p.y);
        return length(s - u_center) <= u_radius;
    }
    if (u_mode == 1) {
        float phi = u_view.x + u_span * t.x;
        float e = u_view.y - u_view.z * t.y;
        return lens(toCamera(dirOf(phi, e)), s);
    }
    if (u_mode == 2) {
        vec3 f = dirOf(u_view.x, u_view.y);
        vec3 rgt = normalize(vec3(sin(u_view.x), -cos(u_view.x), 0.0));
        vec3 up = cross(rgt, f);
        float k = tan(u_view.z * 0.5);
        vec3 d = f + (2.0 * t.x - 1.0) * k * rgt + (1.0 - 2.0 * t.y) * k * (u_vp.y / u_vp.x) * up;
        return lens(toCamera(d), s);
    }
    if (u_mode == 3) {
        vec2 q = p / (fit * 0.95 * u_view.z);
        float q2 = dot(q, q);
        if (q2 > 1.0) return false;
        vec3 b = dirOf(u_view.x, u_view.y);
        vec3 rgt = normalize(vec3(sin(u_view.x), -cos(u_view.x), 0.0));
        vec3 up = cross(rgt, b);
        vec3 d = -q.x * rgt - q.y * up + sqrt(1.0 - q2) * b;
        return lens(toCamera(d), s);
    }
    // little planet: stereographic about the optical axis
    vec2 q = p / (fit * u_view.z);
    float rho = length(q);
    float th = 2.0 * atan(rho * tan(u_halfFov * 0.5));
    float a = atan(q.y, q.x) + u_view.x;
    return lens(vec3(sin(th) * cos(a), sin(th) * sin(a), cos(th)), s);
}

void main() {
    vec2 s;
    if (!source(v_uv, s)) { gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0); return; }
    vec2 n = s / u_tex;
    if (n.x < 0.0 || n.y < 0.0 || n.x > 1.0 || n.y > 1.0) { gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0); return; }
    for (int i = 0; i < 8; ++i) {
        if (i >= u_rectCount) break;
        vec4 r = u_rects[i] * vec4(u_tex, u_tex);
        bool inside = s.x >= r.x - 1.5 && s.x <= r.z + 1.5 && s.y >= r.y - 1.5 && s.y <= r.w + 1.5;
        bool deep = s.x > r.x + 1.5 && s.x < r.z - 1.5 && s.y > r.y + 1.5 && s.y < r.w - 1.5;
        if (inside && !deep) { gl_FragColor = vec4(0.1, 1.0, 0.2, 1.0); return; }
    }
    float y = 1.164 * (texture2D(u_y, n).r - 0.0625);
    float u = texture2D(u_u, n).r - 0.5;
    float v = texture2D(u_v, n).r - 0.5;
    gl_FragColor = vec4(clamp(vec3(y + 1.596 * v, y - 0.391 * u - 0.813 * v, y + 2.018 * u), 0.0, 1.0), 1.0);
}
)";

// Compiles one shader stage and returns 0 when compilation fails, deleting the failed object
// first, so callers need only test for 0. The info log is not read.
GLuint compile(GLenum kind, const char *text)
{
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Uploads the newest frame into the three textures, once per frame. The planes sit back to back in
// r.frame: luma of w*h bytes, then two chroma planes of ((w+1)/2)*((h+1)/2) bytes each. A 5x3
// frame, for example, has 15 luma bytes and chroma planes of 3x2 = 6 bytes at offsets 15 and 21.
void upload(Renderer &r)
{
    if (!r.frameDirty)
        return;
    // The flag is cleared up front, so a frame is uploaded at most once however often glDraw runs.
    r.frameDirty = false;
    const int w = r.frameWidth, h = r.frameHeight;
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    const unsigned char *planes[3] = {r.frame.data(), r.frame.data() + size_t(w) * h,
                                      r.frame.data() + size_t(w) * h + size_t(cw) * ch};
    const int widths[3] = {w, cw, cw}, heights[3] = {h, ch, ch};
    // The rows have no padding, so the unpack alignment is 1. With the default of 4, odd widths
    // such as 5 or a chroma width of 3 would be read at the wrong row steps.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < 3; ++i) {
        glBindTexture(GL_TEXTURE_2D, r.gl.textures[i]);
        // A change of size needs glTexImage2D to reallocate all three textures. A frame of the
        // same size reuses their storage through glTexSubImage2D. glPrepare zeroes texWidth, so
        // the first frame always allocates.
        if (w != r.gl.texWidth || h != r.gl.texHeight)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, widths[i], heights[i], 0, GL_LUMINANCE,
                         GL_UNSIGNED_BYTE, planes[i]);
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, widths[i], heights[i], GL_LUMINANCE, GL_UNSIGNED_BYTE,
                            planes[i]);
    }
    r.gl.texWidth = w;
    r.gl.texHeight = h;
    // srcWidth and srcHeight become positive only once a frame is in the textures, and glDraw
    // draws nothing until then.
    r.srcWidth = w;
    r.srcHeight = h;
}

} // namespace

// Builds the program and the three plane textures once, on the context current on this thread, and
// returns true at once when they are already built. On a failure it deletes what it made and
// leaves gl.ready false, so a later call tries again.
bool glPrepare(Renderer &r)
{
    if (r.gl.ready)
        return true;
    if (!glCreateShader) // GLEW has not been initialised on a context
        return false;
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertex);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragment);
    if (!vs || !fs) {
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        return false;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    // Binding a_pos to attribute 0 before linking lets glDraw feed the quad through array 0
    // without looking up its location.
    glBindAttribLocation(p, 0, "a_pos");
    glLinkProgram(p);
    // Once the program is linked it keeps what it needs, so the shader objects can be deleted
    // straight away.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(p);
        return false;
    }
    r.gl.program = p;
    glGenTextures(3, r.gl.textures);
    for (GLuint t : r.gl.textures) {
        glBindTexture(GL_TEXTURE_2D, t);
        // Linear filtering smooths the resampled picture. Clamping to the edge keeps samples at
        // the border from wrapping to the opposite side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // Zero sizes force the first upload to allocate with glTexImage2D.
    r.gl.texWidth = r.gl.texHeight = 0;
    r.gl.ready = true;
    return true;
}

// Deletes the GL objects on the current context and resets r.gl, which clears ready, so a later
// glPrepare builds everything afresh. Does nothing while not ready.
void glRelease(Renderer &r)
{
    if (!r.gl.ready)
        return;
    glDeleteTextures(3, r.gl.textures);
    glDeleteProgram(r.gl.program);
    r.gl = GlObjects();
}

// Clears the window, uploads any pending frame, then draws the full-screen quad once per view in
// that view's own viewport. The lens uniforms are shared by every view; the view uniforms are set
// per view. Needs gl.ready, which Lumavik_Drawself checks first.
void glDraw(Renderer &r)
{
    glViewport(0, 0, r.width, r.height);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    upload(r);
    // Before the first frame, or with a zero window size, the window is only cleared.
    if (r.srcWidth <= 0 || r.srcHeight <= 0 || r.width <= 0 || r.height <= 0)
        return;
    const GLuint p = r.gl.program;
    glUseProgram(p);
    glDisable(GL_DEPTH_TEST);
    const char *samplers[3] = {"u_y", "u_u", "u_v"};
    for (int i = 0; i < 3; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, r.gl.textures[i]);
        glUniform1i(glGetUniformLocation(p, samplers[i]), i);
    }
    const float deg = 3.14159265358979f / 180.0f;
    // With a radius of 0 or less the circle is inscribed and centred: 1920x1080 gives radius 540
    // at (960, 540). Otherwise the centre and radius are taken from fec as given.
    const float radius = r.fec[2] > 0 ? float(r.fec[2]) : std::min(r.srcWidth, r.srcHeight) / 2.0f;
    const float cx = r.fec[2] > 0 ? float(r.fec[0]) : r.srcWidth / 2.0f;
    const float cy = r.fec[2] > 0 ? float(r.fec[1]) : r.srcHeight / 2.0f;
    // The field of view defaults to 180 and is capped at 360 degrees; halfFov is half of it in
    // radians, so 180 gives pi/2.
    const float halfFov = (r.fec[3] > 0 ? std::min(r.fec[3], 360) : 180) * deg / 2;
    glUniform2f(glGetUniformLocation(p, "u_tex"), float(r.srcWidth), float(r.srcHeight));
    glUniform2f(glGetUniformLocation(p, "u_center"), cx, cy);
    glUniform1f(glGetUniformLocation(p, "u_radius"), radius);
    glUniform1f(glGetUniformLocation(p, "u_halfFov"), halfFov);
    glUniform1f(glGetUniformLocation(p, "u_rot"), r.fec[4] * deg);
    glUniform1i(glGetUniformLocation(p, "u_model"), r.type);
    // Mounts other than 1 and 2 are sent as 0, so they draw as a ceiling.
    glUniform1i(glGetUniformLocation(p, "u_mount"), r.mount == 1 || r.mount == 2 ? r.mount : 0);
    // All kMaxRects slots are sent every time, with unused ones left at zero; u_rectCount limits
    // how many the shader reads. Lumavik_DisplayRect keeps r.rects at no more than kMaxRects.
    float rects[kMaxRects * 4] = {};
    int n = 0;
    for (const Rect &x : r.rects) {
        rects[n * 4 + 0] = x.left;
        rects[n * 4 + 1] = x.top;
        rects[n * 4 + 2] = x.right;
        rects[n * 4 + 3] = x.bottom;
        ++n;
    }
    glUniform4fv(glGetUniformLocation(p, "u_rects"), kMaxRects, rects);
    glUniform1i(glGetUniformLocation(p, "u_rectCount"), n);
    // The panorama views share the azimuth range: pi on a wall mount, 2 pi otherwise, divided by
    // their count. Shape 4 on a ceiling gives two views of pi each. With no panoramas the divisor
    // is 1.
    int panoramas = 0;
    for (const ViewState &s : r.views)
        panoramas += s.v.mode == 1 ? 1 : 0;
    const float span = (r.mount == 1 ? 3.14159265358979f : 2 * 3.14159265358979f) / std::max(1, panoramas);
    // Four corners drawn as a triangle strip cover all of clip space. With buffer 0 bound, the
    // attribute pointer reads this client array.
    static const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glEnableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    // With several views, each viewport loses one pixel of width and height, leaving a one-pixel
    // line of clear colour between neighbours.
    const int gap = r.views.size() > 1 ? 1 : 0;
    for (const ViewState &s : r.views) {
        const int x0 = int(std::lround(s.v.x * r.width)), x1 = int(std::lround((s.v.x + s.v.w) * r.width));
        const int y0 = int(std::lround(s.v.y * r.height)), y1 = int(std::lround((s.v.y + s.v.h) * r.height));
        const int w = std::max(1, x1 - x0 - gap), h = std::max(1, y1 - y0 - gap);
        // View y runs down from the top and GL viewports up from the bottom. For a 600-pixel-high
        // window and a lower-half view: y0 = 300, y1 = 600, h = 299 after the gap, so the viewport
        // starts at 600 - 300 - 299 = 1.
        glViewport(x0, r.height - y0 - h, w, h);
        glUniform2f(glGetUniformLocation(p, "u_vp"), float(w), float(h));
        glUniform3f(glGetUniformLocation(p, "u_view"), s.v.pan, s.v.tilt, s.v.zoom);
        glUniform1f(glGetUniformLocation(p, "u_span"), span);
        glUniform1i(glGetUniformLocation(p, "u_mode"), s.v.mode);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    // Unbinds the attribute array and program, resets the active unit and restores the full-window
    // viewport for whatever the host draws next.
    glDisableVertexAttribArray(0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glViewport(0, 0, r.width, r.height);
}

} // namespace lumavik

// True only when GLEW loaded its entry points on the context current on this thread. glPrepare
// refuses to build anything until glCreateShader is loaded.
bool LumavikControl::loadGlFunctions()
{
    return glewInit() == GLEW_OK;
}

/* Draws a near red quad and then a far green one with the depth test on, into a pbuffer of the
 * given depth size (EGL surfaceless, OpenGL ES 3), and prints the centre pixel. Built for ARM and
 * run under qemu, it tells whether the emulated software rasterizer tests depth correctly at that
 * size, apart from anything the engine does.
 *
 *   depth_check <depth bits> [<stencil bits>]   exits 0 when the near quad stays in front
 */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <stdio.h>
#include <stdlib.h>

/* The null length array tells GL that the source is a null-terminated string. */
static GLuint Compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, 0);
    glCompileShader(shader);
    return shader;
}

int main(int argc, char** argv)
{
    const int depthBits = argc > 1 ? atoi(argv[1]) : 24;
    const int stencilBits = argc > 2 ? atoi(argv[2]) : 8;
    /* The display function belongs to an extension, so it is looked up at run time; a null result
       is treated like a missing display. */
    PFNEGLGETPLATFORMDISPLAYEXTPROC getDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    EGLDisplay display = getDisplay ? getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL) : EGL_NO_DISPLAY;
    /* The order matters: the display must be initialized before configs can be chosen. Setup
       failures exit with 2, which keeps them apart from 1, a failed depth test. */
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, 0, 0) || !eglBindAPI(EGL_OPENGL_ES_API))
    {
        fprintf(stderr, "depth_check: no EGL display\n");
        return 2;
    }
    /* The sizes are minimums, so EGL may return a deeper buffer: a request for 16 bits can yield
       24. */
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT_KHR,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, depthBits, EGL_STENCIL_SIZE, stencilBits, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    EGLint gotDepth = 0;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
    {
        fprintf(stderr, "depth_check: no config with %d depth bits\n", depthBits);
        return 2;
    }
    /* The depth size actually obtained is what the result line prints, not the requested one. */
    eglGetConfigAttrib(display, config, EGL_DEPTH_SIZE, &gotDepth);
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    /* GL calls need a current context, so this comes before the first shader is created. */
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context))
    {
        fprintf(stderr, "depth_check: no context\n");
        return 2;
    }

    GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, "#version 300 es\nin vec4 p; void main() { gl_Position = p; }"));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, "#version 300 es\nprecision mediump float; uniform vec4 c; "
                                                         "out vec4 o; void main() { o = c; }"));
    /* An attribute binding takes effect at the next link, so it must precede glLinkProgram. It
       ties "p" to index 0, which the vertex arrays below use. */
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    glUseProgram(program);
    glViewport(0, 0, 16, 16);
    glClearColor(0, 0, 1, 1);
    /* Clears to the farthest depth, so the first quad passes wherever it lies in the depth range. */
    glClearDepthf(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    /* Four corners of x, y, z, w in strip order, covering the viewport. With w = 1 and the default
       depth range, window depth is (z + 1) / 2: -0.5 gives 0.25 for the near quad, and 0.5 gives
       0.75 for the far one. */
    const float nearQuad[] = {-1, -1, -0.5f, 1, 1, -1, -0.5f, 1, -1, 1, -0.5f, 1, 1, 1, -0.5f, 1};
    const float farQuad[] = {-1, -1, 0.5f, 1, 1, -1, 0.5f, 1, -1, 1, 0.5f, 1, 1, 1, 0.5f, 1};
    const GLint colour = glGetUniformLocation(program, "c");
    glEnableVertexAttribArray(0);
    glUniform4f(colour, 1, 0, 0, 1);
    /* No buffer object is bound, so the pointer refers to the array in client memory, which must
       stay alive until the draw call. */
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nearQuad);
    /* 0.25 <= 1 passes, so red is drawn and 0.25 is stored. */
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glUniform4f(colour, 0, 1, 0, 1);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, farQuad);
    /* Drawn second on purpose: 0.75 <= 0.25 fails, so red must remain. Without a working depth
       test the later green quad would cover it. */
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    unsigned char pixel[4] = {0, 0, 0, 0};
    /* glReadPixels waits for the drawing to finish, so no separate glFinish is needed. */
    glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    const int inFront = pixel[0] == 255 && pixel[1] == 0;
    printf("depth_check: %d-bit depth: centre (%d, %d, %d), the near quad is %s\n", gotDepth, pixel[0], pixel[1], pixel[2],
           inFront ? "in front" : "hidden by the far one");
    return inFront ? 0 : 1;
}

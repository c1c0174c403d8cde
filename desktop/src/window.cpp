/*
 * Opens an SDL window with an OpenGL context, passes its events on and saves the back buffer as a
 * picture. open() has to succeed before the other window methods are used. It records each stage
 * it completes, so the destructor can undo a start that stopped halfway. A screenshot has to be
 * taken after drawing and before swap(), while the back buffer still holds the frame.
 */
#include "desktop/src/window.h"

#include <SDL.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>

#include <stb/stb_image_write.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <vector>

#include "desktop/src/muted_stderr.h"

namespace desktop {

// Undone in reverse order: the context belongs to the window, and the window to the video
// subsystem.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::open(const std::string& title, int width, int height, bool hidden, std::string& error) {
#ifdef __GLIBC__
    // The software GL driver takes and frees tens of megabytes for a frame's triangles every frame:
    // freed memory stays with the process, or every page of it would be faulted in again next frame.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // Blocks under 32 MB then come from the heap; separately mapped ones would go back to the
    // system on every free.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    bool started = false;
    {
        const MutedStderr quiet;
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (!started) {
        error = std::string("cannot start video: ") + SDL_GetError();
        return false;
    }
    sdlStarted_ = true;
#ifdef __ANDROID__
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    // Attributes apply to windows and contexts made afterwards, so they are set before either
    // exists.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (hidden) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("cannot make an OpenGL 3.3 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // A hidden window does not wait for the display's refresh, so its frames run as fast as they
    // are drawn.
    SDL_GL_SetSwapInterval(hidden ? 0 : 1);
    return true;
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

bool Window::pollEvents(const std::function<void(const SDL_Event&)>& handle) {
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) open = false;
        // The quit event is handed on too, and the queue is still emptied after it.
        handle(e);
    }
    return open;
}

int Window::width() const {
    int w = 0, h = 0;
    // The size in pixels, which on high-DPI displays can exceed the window size given to open().
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

bool writeScreenshot(int width, int height, const std::string& file, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "nothing to capture";
        return false;
    }
    // Widened before multiplying, so that a large picture does not overflow int.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL returns the bottom row first, while a PNG starts with the top one.
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(file.c_str(), width, height, 4, pixels.data(), width * 4)) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

}  // namespace desktop

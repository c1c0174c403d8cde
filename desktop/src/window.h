#pragma once

#include <functional>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace desktop {

// The game's window with an OpenGL 3.3 core context. Without a display SDL falls back to its
// off-screen driver, which draws the same image (screenshots of headless runs use it).
class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False with the reason in `error` when no window or context can be made.
    bool open(const std::string& title, int width, int height, bool hidden, std::string& error);
    void swap();
    // Hands every pending event to `handle`; false once the window was asked to close.
    bool pollEvents(const std::function<void(const SDL_Event&)>& handle);
    int width() const;
    int height() const;
    SDL_Window* sdl() const { return window_; }
    void* glContext() const { return context_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool sdlStarted_ = false;
};

// Writes the current back buffer as a PNG; false with the reason in `error`.
bool writeScreenshot(int width, int height, const std::string& file, std::string& error);

}  // namespace desktop

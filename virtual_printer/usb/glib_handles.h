// glib_handles.h - GLib and GObject references owned by C++ scopes, so each is given up once,
// on every path.
//
//   GObjectPtr<T>      one reference to a GObject: g_object_unref
//   NewReference(obj)  a reference of our own to an object we were only lent: g_object_ref
//   GText              a string GLib allocated: g_free
//   GTextList          a null-terminated array of such strings: g_strfreev
//   GErrorPtr          an error GLib reported: g_error_free
//   GMainLoopPtr       a main loop: g_main_loop_unref
#pragma once

#include <glib-object.h>
#include <glib.h>
#include <memory>

namespace zarvo::vp {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

template <typename T> GObjectPtr<T> NewReference(T* object) {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GText = std::unique_ptr<gchar, GFree>;

struct GStrvFree {
    void operator()(gchar** list) const { g_strfreev(list); }
};
using GTextList = std::unique_ptr<gchar*, GStrvFree>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GMainLoopUnref {
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
using GMainLoopPtr = std::unique_ptr<GMainLoop, GMainLoopUnref>;

} // namespace zarvo::vp

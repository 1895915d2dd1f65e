/*
 * Forwards each request to a C control function that is looked up by name in the loaded library,
 * converting between Qt and C types on the way. The script and the record live in the library, so
 * two objects of this class in one process work on the same state. Check Loaded() first, because a
 * control call without the library ends the process.
 */
#include "scripted_double.h"

#include "zarvo_api_double.h"

#include <dlfcn.h>

namespace zarvo::usbtester::test {

namespace {

// A missing symbol is fatal, so callers can use the result without a null check.
template <typename Fn> Fn Control(void* module, const char* name) {
    void* symbol = module != nullptr ? dlsym(module, name) : nullptr;
    if (symbol == nullptr) {
        qFatal("the scripted library has no %s", name);
    }
    return reinterpret_cast<Fn>(symbol);
}

// One name supplies both the pointer type, taken from the header's declaration, and the symbol
// text to look up. It needs module_ in scope, so it works only inside members.
#define ZARVO_DOUBLE(name) Control<decltype(&::name)>(module_, #name)

} // namespace

ScriptedDouble::ScriptedDouble() {
    // RTLD_NOW makes unresolved functions fail here and not at a later call; RTLD_LOCAL keeps the
    // library's symbols from satisfying other libraries.
    module_ = dlopen("libzarvo_api.so", RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr) {
        // Read at once, since a later dl call can replace the message.
        loadError_ = QString::fromLocal8Bit(dlerror());
    }
}

ScriptedDouble::~ScriptedDouble() {
    if (module_ != nullptr) {
        // Gives up this object's reference only; the library stays loaded while another holder has
        // it open.
        dlclose(module_);
    }
}

void ScriptedDouble::Reset() {
    ZARVO_DOUBLE(ZarvoDouble_Reset)();
}

void ScriptedDouble::AddPrinter(std::int32_t serialNumber, std::int32_t productId) {
    ZARVO_DOUBLE(ZarvoDouble_AddPrinter)(serialNumber, productId);
}

void ScriptedDouble::AddPrinters(int count) {
    for (int i = 0; i < count; ++i) {
        // Serial numbers run upwards, so three printers get 1000, 1001 and 1002.
        AddPrinter(1000 + i);
    }
}

void ScriptedDouble::SetFindCount(std::int16_t count) {
    ZARVO_DOUBLE(ZarvoDouble_SetFindCount)(count);
}

void ScriptedDouble::SetOpenHandle(std::int16_t position, std::int32_t handle) {
    ZARVO_DOUBLE(ZarvoDouble_SetOpenHandle)(position, handle);
}

void ScriptedDouble::QueueWriteResult(std::int32_t result) {
    ZARVO_DOUBLE(ZarvoDouble_QueueWriteResult)(result);
}

void ScriptedDouble::QueueStatus(std::int32_t status) {
    ZARVO_DOUBLE(ZarvoDouble_QueueStatus)(status);
}

void ScriptedDouble::QueueReply(const QByteArray& bytes, std::int32_t reportedCount) {
    ZARVO_DOUBLE(ZarvoDouble_QueueReply)
    (reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<int32_t>(bytes.size()),
     reportedCount);
}

QStringList ScriptedDouble::Calls() const {
    QStringList calls;
    const int32_t count = ZARVO_DOUBLE(ZarvoDouble_CallCount)();
    for (int32_t i = 0; i < count; ++i) {
        // The text is copied into a QString, so it outlives changes to the record.
        calls.append(QString::fromLatin1(ZARVO_DOUBLE(ZarvoDouble_Call)(i)));
    }
    return calls;
}

QStringList ScriptedDouble::CallsOf(const QString& function) const {
    QStringList calls;
    for (const QString& call : Calls()) {
        // "USB_Close(101)" yields "USB_Close"; a call recorded without arguments, such as
        // "USB_Find", has no bracket and is compared whole.
        if (call.section(QLatin1Char('('), 0, 0) == function) {
            calls.append(call);
        }
    }
    return calls;
}

QList<QByteArray> ScriptedDouble::Writes() const {
    QList<QByteArray> writes;
    const int32_t count = ZARVO_DOUBLE(ZarvoDouble_CallCount)();
    for (int32_t i = 0; i < count; ++i) {
        if (QString::fromLatin1(ZARVO_DOUBLE(ZarvoDouble_Call)(i)).startsWith(u"Write_USB(")) {
            const uint8_t* bytes = nullptr;
            const int32_t n = ZARVO_DOUBLE(ZarvoDouble_CallBytes)(i, &bytes);
            // Copies the n bytes, because the pointer leads into the library's record.
            writes.append(QByteArray(reinterpret_cast<const char*>(bytes), n));
        }
    }
    return writes;
}

QList<int> ScriptedDouble::WriteSizes() const {
    QList<int> sizes;
    for (const QByteArray& write : Writes()) {
        sizes.append(static_cast<int>(write.size()));
    }
    return sizes;
}

int ScriptedDouble::OpenHandles() const {
    return ZARVO_DOUBLE(ZarvoDouble_OpenHandles)();
}

} // namespace zarvo::usbtester::test

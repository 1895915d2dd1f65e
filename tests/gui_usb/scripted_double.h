// scripted_double.h - the tests' hold on the scripted libzarvo_api.so.
//
// ScriptedDouble opens the library by its own name, as usbtester does, so it reaches the very
// copy the tool under test has loaded, and drives its script and reads its record.
#pragma once

#include "mod_support.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>

namespace zarvo::usbtester::test {

class ScriptedDouble {
public:
    ScriptedDouble();
    ~ScriptedDouble();
    ScriptedDouble(const ScriptedDouble&) = delete;
    ScriptedDouble& operator=(const ScriptedDouble&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    QString LoadError() const { return loadError_; }

    void Reset();
    void AddPrinter(std::int32_t serialNumber, std::int32_t productId = 0x0101);
    void AddPrinters(int count);
    void SetFindCount(std::int16_t count);
    void SetOpenHandle(std::int16_t position, std::int32_t handle);
    void QueueStatus(std::int32_t status);
    void QueueWriteResult(std::int32_t result);
    void QueueReply(const QByteArray& bytes, std::int32_t reportedCount = -1);

    QStringList Calls() const;
    // The calls of one function, by the text before "(".
    QStringList CallsOf(const QString& function) const;
    // The bytes and sizes of every Write_USB, in order.
    QList<QByteArray> Writes() const;
    QList<int> WriteSizes() const;
    int OpenHandles() const;

private:
    void* module_ = nullptr;
    QString loadError_;
};

// Collects what the procedures show, in place of the windows.
class RecordingView final : public SupportView {
public:
    void AddMessage(const QString& text) override { lines.append(text); }
    void EnablePick() override { pickEnabled = true; }
    void ShowMainWindow() override { ++shown; }
    void ShowDownloadFileBox(const QString& why) override { downloadBoxes.append(why); }

    QStringList lines;
    bool pickEnabled = false;
    int shown = 0;
    QStringList downloadBoxes;
};

} // namespace zarvo::usbtester::test

// Test rig for the UnZip element: a recorder element linked to every event point
// of the element through real links, a value source for its data points, a small
// container that wires them as a generated container would, and file helpers.
#pragma once
#include "FileRig.h"
#include "KeelUnzip.h"
#include "ZipBuilder.h"
#include "core/Container.h"
#include "core/Points.h"
#include "core/Runtime.h"
#include "keel/Application.h"
#include "keel/MemoryStream.h"
#include "wvUnZIP.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace rig {

namespace fs = std::filesystem;

// A fresh folder for one test below the build's test folder.
inline fs::path TestDir(const std::string& name)
{
    return ScratchDir("element", name);
}

// The current test's own folder.
inline fs::path ThisTestDir()
{
    return ThisTestDir("element");
}

} // namespace rig

namespace ziptest {

// Position of the n-th (from 0) central header in an archive.
inline size_t CentralHeaderAt(const std::vector<uint8_t>& bytes, int n)
{
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2 && n-- == 0)
            return i;
    ADD_FAILURE() << "no such central header";
    return 0;
}

} // namespace ziptest

namespace rig {

// The event points of the element, in the order it publishes them.
enum TPoint : uint16_t {
    PointStream,
    PointLoadZIP,
    PointError,
    PointProgress,
    PointProgresMax,
    PointStateMarquee,
    PointAllInfo,
    PointStatusInfo,
};

inline const char* PointName(uint16_t index)
{
    static const char* const names[] = {"onStream",     "onLoadZIP",      "onError",   "onProgress",
                                        "onProgresMax", "onStateMarquee", "onAllInfo", "onStatusInfo"};
    return index < std::size(names) ? names[index] : "?";
}

// Records every value that reaches it as "point: text". A stream is recorded as
// its whole content and whether it stood at its end.
class TRecorder : public core::TElement {
public:
    std::vector<std::string> Got;
    std::vector<std::thread::id> Threads; // the thread of each delivery
    // Called after each record (a test may react to a value, e.g. request again).
    std::function<void(uint16_t point, const core::TData& value)> OnRecord;

    void doRecord(core::TData& value, uint16_t index)
    {
        std::string text;
        if (value.Kind == core::TDataKind::Stream && value.Stream != nullptr) {
            keel::TStream& s = *value.Stream;
            const bool atEnd = s.Position() == s.Size();
            text.resize(static_cast<size_t>(s.Size()));
            s.Seek(0);
            s.Read(text.data(), static_cast<int32_t>(text.size()));
            text += atEnd ? " @end" : " @not-at-end";
        } else {
            text = value.ToText();
        }
        Got.push_back(std::string(PointName(index)) + ": " + text);
        Threads.push_back(std::this_thread::get_id());
        if (OnRecord)
            OnRecord(index, value);
    }

    // The values recorded on one point, in order.
    std::vector<std::string> On(TPoint point) const
    {
        const std::string prefix = std::string(PointName(point)) + ": ";
        std::vector<std::string> values;
        for (const std::string& g : Got)
            if (g.starts_with(prefix))
                values.push_back(g.substr(prefix.size()));
        return values;
    }
};

// A value source for data points: answers with Value (NoValue: nothing to give).
class TSource : public core::TElement {
public:
    core::TData Value = core::TData::NoValue();
    void Get(core::TData& out, uint16_t) { out = Value; }
};

// Links every event point of the element to the recorder, each with its own index.
inline void LinkToRecorder(TWVUnZip& unzip, TRecorder& log)
{
    core::Link(unzip.onStream, &log, &TRecorder::doRecord, PointStream);
    core::Link(unzip.onLoadZIP, &log, &TRecorder::doRecord, PointLoadZIP);
    core::Link(unzip.onError, &log, &TRecorder::doRecord, PointError);
    core::Link(unzip.onProgress, &log, &TRecorder::doRecord, PointProgress);
    core::Link(unzip.onProgresMax, &log, &TRecorder::doRecord, PointProgresMax);
    core::Link(unzip.onStateMarquee, &log, &TRecorder::doRecord, PointStateMarquee);
    core::Link(unzip.onAllInfo, &log, &TRecorder::doRecord, PointAllInfo);
    core::Link(unzip.onStatusInfo, &log, &TRecorder::doRecord, PointStatusInfo);
}

// Sends a request with a text value (or none) to a method point, as a linked element would.
inline void Request(TWVUnZip& unzip, void (TWVUnZip::*method)(core::TData&, uint16_t), std::string_view text = {})
{
    core::TData value = text.empty() ? core::TData() : core::TData::FromText(text);
    (unzip.*method)(value, 0);
}

// Wires an UnZip element as a program's container would: the recorder first (so it
// goes last), then the element, every event point linked to the recorder.
class TUnZipRig : public core::TContainer {
public:
    TRecorder* Log = nullptr;
    TWVUnZip* UnZip = nullptr;

    explicit TUnZipRig(TUnZipMode mode = TUnZipMode::Folder, bool linkEvents = true)
    {
        Log = Add<TRecorder>();
        UnZip = Add<TWVUnZip>();
        UnZip->Mode = mode;
        if (linkEvents)
            LinkToRecorder(*UnZip, *Log);
    }

    void LoadZip(std::string_view text = {}) { Request(*UnZip, &TWVUnZip::doLoadZip, text); }
    void UnZipFile(std::string_view text = {}) { Request(*UnZip, &TWVUnZip::doUnZipFile, text); }
    void UnZipAll(std::string_view text = {}) { Request(*UnZip, &TWVUnZip::doUnZipAll, text); }
};

// Opens the delivery gate for each test and puts the process-wide switches back after.
class TElementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::ResetDelivery();
        core::TStartList::Reset();
        core::OpenDelivery();
    }
    void TearDown() override
    {
        core::ResetDelivery();
        core::TStartList::Reset();
    }
};

// Lets the window thread take what workers hand over until done() holds; false
// when it did not within the limit.
inline bool PumpUntil(keel::TApplication& app, const std::function<bool()>& done,
                      std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        app.ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The path in the element's own form ('\' separators).
inline std::string ElementPath(const fs::path& path)
{
    std::string text = path.string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

} // namespace rig

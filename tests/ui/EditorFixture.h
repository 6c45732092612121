// UiTest with the editor built by the layout over its plug-in instance (the
// plug-in sees the drawing context as its open editor, so its refreshes
// reach the controls), and HOME pointed at a fresh temporary folder so that
// user presets never touch the real one.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Layout.h"
#include "UiFixture.h"

namespace uitest {

class EditorTest : public UiTest {
protected:
    void SetUp() override {
        if (const char* h = std::getenv("HOME")) oldHome = h;
        char tmpl[] = "/tmp/zv-editor-XXXXXX";
        home = mkdtemp(tmpl);
        setenv("HOME", home.c_str(), 1);
        UiTest::SetUp();
        if (editorFonts) UseEditorFonts();
        plug->SetUI(g.get());
        fxui::BuildLayout(*plug, g.get());
        std::filesystem::create_directories(Zarvelo::UserPresetDir());
        g->OnFrame();
        handler.events.clear();
    }
    void TearDown() override {
        plug->SetUI(nullptr);
        UiTest::TearDown();
        std::filesystem::remove_all(home);
        if (oldHome) setenv("HOME", oldHome->c_str(), 1);
        else unsetenv("HOME");
    }

    // The first attached control of type T.
    template <class T>
    T* Find() const {
        for (int i = 0; i < g->NControls(); ++i)
            if (auto* c = dynamic_cast<T*>(g->GetControl(i))) return c;
        return nullptr;
    }

    // The normalised value the host sees for a plain value of parameter index.
    double Norm(int index, double plain) const { return plug->GetParam(index)->ToNormalized(plain); }

    // The host's gestures as text: "begin 60", "perform 60 0.1667", "end 60".
    std::vector<std::string> Gestures() const {
        std::vector<std::string> out;
        for (const auto& e : HostEvents()) {
            const char* kind = e.kind == zvhost::RecordingHandler::kBegin     ? "begin"
                               : e.kind == zvhost::RecordingHandler::kPerform ? "perform"
                                                                              : "end";
            std::string s = std::string(kind) + " " + std::to_string(e.id);
            if (e.kind == zvhost::RecordingHandler::kPerform) s += " " + fmt(e.value);
            out.push_back(s);
        }
        return out;
    }
    // One parameter write as the host sees it.
    std::vector<std::string> Write(int index, double plain) const {
        const std::string id = std::to_string(index);
        return {"begin " + id, "perform " + id + " " + fmt(Norm(index, plain)), "end " + id};
    }
    static std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    static std::string fmt(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.4f", v);
        return buf;
    }

    // Set before SetUp: the layout's texts measured with the editor's fonts.
    bool editorFonts = false;
    std::string home;
    std::optional<std::string> oldHome;
};

// The fills or strokes (op) whose path was a single rounded rectangle, each
// with that rectangle: what a control paints as cards, pills and outlines,
// told apart from the glyphs drawn among them.
inline std::vector<std::pair<IRECT, RecordingBackend::Call>> RoundRectPaints(const RecordingBackend& rec, Op op) {
    std::vector<std::pair<IRECT, RecordingBackend::Call>> out;
    for (size_t i = 1; i < rec.calls.size(); ++i)
        if (rec.calls[i].op == op && rec.calls[i - 1].op == Op::PathRoundRect) out.emplace_back(rec.calls[i - 1].rect, rec.calls[i]);
    return out;
}

using Ev = zvhost::RecordingHandler::Event;
using EvKind = zvhost::RecordingHandler::Kind;

} // namespace uitest

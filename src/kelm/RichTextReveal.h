#pragma once

// A typewriter reveal of the rich text on its object: visible characters grow at a fixed rate
// until the text without markup is shown.

#include <functional>

#include "engine/Component.h"
#include "ui/RichText.h"

class RichTextReveal : public engine::Cloneable<RichTextReveal> {
public:
    // Set in the scene editor: characters per second.
    float visibleCharactersSpeed = 60;

    void Play(std::function<void()> endCallback);
    // Only while playing: shows everything and ends.
    void EndRightNow();
    bool isPlaying() const { return isPlaying_; }

    // The text without its markup: every shortest "<...>" on one line removed.
    static std::string StripMarkup(const std::string& text);

protected:
    void Awake() override { text_ = GetComponent<platform::RichText>(); }
    void Update() override;

private:
    // isPlaying is already false when it runs, so it may start another reveal.
    void End();

    engine::Ref<platform::RichText> text_;
    bool isPlaying_ = false;
    float totalVisibleCharacters = 0;
    std::function<void()> endCallback_;
};

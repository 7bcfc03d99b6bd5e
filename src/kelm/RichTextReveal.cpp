/*
 * Removes markup from a text and reveals that text by raising its visible-character limit. Play
 * resets the count, Update raises it by elapsed time, and End, reached from Update or EndRightNow,
 * clears the playing flag and calls the stored callback once.
 */
#include "kelm/RichTextReveal.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Time.h"
#include "text/Utf16.h"

std::string RichTextReveal::StripMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            // "." stops at a line feed, so a tag cannot span lines.
            const std::size_t close = text.find_first_of(">\n", i + 1);
            if (close != std::string::npos && text[close] == '>') {
                i = close + 1;
                continue;
            }
        }
        // A "<" with no ">" after it on its line is kept as text, so "1 < 2" passes unchanged.
        out += text[i++];
    }
    return out;
}

void RichTextReveal::Play(std::function<void()> endCallback) {
    endCallback_ = std::move(endCallback);
    isPlaying_ = true;
    totalVisibleCharacters = 0;
    if (platform::RichText* text = text_.get()) text->SetMaxVisibleCharacters(0);
}

void RichTextReveal::Update() {
    if (!isPlaying_) return;
    platform::RichText* text = text_.get();
    if (!text) return;
    const auto length = platform::Utf16Length(StripMarkup(text->text()));
    // The run ends once the limit exceeds the length: a text of three characters ends on the
    // update after the limit became 4.
    if (length >= static_cast<std::size_t>(std::max(text->maxVisibleCharacters(), 0))) {
        totalVisibleCharacters += visibleCharactersSpeed * engine::Time::deltaTime();
        const float limit = std::min(totalVisibleCharacters, static_cast<float>(std::numeric_limits<int>::max() / 2));
        text->SetMaxVisibleCharacters(static_cast<int>(std::max(limit, 0.0f)));
    } else {
        End();
    }
}

void RichTextReveal::EndRightNow() {
    if (!isPlaying_) return;
    if (platform::RichText* text = text_.get()) {
        const std::string& content = text->text();
        const bool blank = std::all_of(content.begin(), content.end(), [](unsigned char c) { return std::isspace(c); });
        // The raw length, markup included, is never below the stripped one, so this limit covers
        // the whole text.
        if (!blank) text->SetMaxVisibleCharacters(static_cast<int>(platform::Utf16Length(content)) + 1);
    }
    End();
}

void RichTextReveal::End() {
    isPlaying_ = false;
    // Taken out first: a callback that starts another reveal replaces the stored one.
    std::function<void()> callback = std::move(endCallback_);
    endCallback_ = nullptr;
    if (callback) callback();
}

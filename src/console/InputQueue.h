#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/KeyDecoder.h"
#include "console/Terminal.h"

namespace kadlemor {

// Keeps what the key decoder hands a terminal: the keys in the order typed,
// in a ring of `capacity`, and the answers to the last query apart from them.
// Keys beyond the capacity are dropped, as a terminal's own input queue drops
// what overflows it. Every front end's terminal keeps one.
class InputQueue final : public InputSink {
public:
    static constexpr std::size_t capacity = 4096;

    bool hasKey() const { return count_ != 0; }
    // Takes the next key typed, if any is queued.
    bool takeKey(Key& key) {
        if (count_ == 0) {
            return false;
        }
        key = Key{keys_[first_].code, keys_[first_].scan};
        first_ = (first_ + 1) % capacity;
        --count_;
        return true;
    }
    // Moves up to `most` queued keys into `keys`; gives how many.
    std::size_t takeKeys(Key* keys, std::size_t most) {
        const std::size_t taken = std::min(count_, most);
        // In two plain copies, up to the ring's end and from its start.
        // Held in locals: the stores through `keys` may alias anything.
        const Slot* const ring = keys_.data();
        const std::size_t first = first_;
        const std::size_t before = std::min(taken, capacity - first);
        for (std::size_t i = 0; i < before; ++i) {
            keys[i] = Key{ring[first + i].code, ring[first + i].scan};
        }
        for (std::size_t i = before; i < taken; ++i) {
            keys[i] = Key{ring[i - before].code, ring[i - before].scan};
        }
        first_ = (first + taken) % capacity;
        count_ -= taken;
        return taken;
    }
    void dropKeys() {
        first_ = 0;
        count_ = 0;
    }

    // Called for a new query, after which the answers to the last one no
    // longer count.
    void forgetReplies() {
        reported_.reset();
        background_.reset();
        attributesSeen_ = false;
    }
    bool attributesSeen() const { return attributesSeen_; }
    const std::optional<CellPosition>& reported() const { return reported_; }
    const std::optional<ReportedColour>& background() const { return background_; }

    void takePrintable(const std::uint8_t* codes, std::size_t count) override {
        const std::size_t taken = std::min(count, capacity - count_);
        // Up to the ring's end, then from its start. Held in locals: the
        // stores into the ring may alias anything.
        Slot* const ring = keys_.data();
        const std::size_t end = (first_ + count_) % capacity;
        const std::size_t before = std::min(taken, capacity - end);
        for (std::size_t i = 0; i < before; ++i) {
            ring[end + i] = Slot{codes[i], 0};
        }
        for (std::size_t i = before; i < taken; ++i) {
            ring[i - before] = Slot{codes[i], 0};
        }
        count_ += taken;
    }

    void take(const InputEvent& event) override {
        switch (event.kind) {
        case InputEvent::Kind::key:
            if (count_ < capacity) {
                keys_[(first_ + count_) % capacity] = Slot{event.key.code, event.key.scan};
                ++count_;
            }
            break;
        case InputEvent::Kind::cursorReport:
            reported_ = event.position;
            break;
        case InputEvent::Kind::deviceAttributes:
            attributesSeen_ = true;
            break;
        case InputEvent::Kind::backgroundColour:
            background_ = event.colour;
            break;
        }
    }

private:
    // A key as kept. It has no default values, so that the ring is not
    // written before it is used; only the queued keys are ever read.
    struct Slot {
        std::uint8_t code;
        std::uint8_t scan;
    };
    // The queue holds count_ keys from first_ on, wrapping at the end.
    std::array<Slot, capacity> keys_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::optional<CellPosition> reported_;
    std::optional<ReportedColour> background_;
    bool attributesSeen_ = false;
};

}  // namespace kadlemor

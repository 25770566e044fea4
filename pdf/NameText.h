// NameText: the owned, zero-terminated text of a name or dictionary key.
// Names are short ("/Type", "/Rect", "/FlateDecode"), and a document holds
// millions of them: a text of up to kInlineLength bytes is kept inside the
// value itself, a longer one in a block of its own, so that a short name costs
// no allocation and no allocator overhead. It is used like the
// std::unique_ptr<char[]> it replaces: reset takes over a new[] block, get
// lends the text, and a null text is distinct from an empty one.
#pragma once

#include "pdf/TokenValue.h"

#include <cstddef>
#include <cstring>
#include <utility>

class NameText
{
  public:
    // Longest text held in place (its terminating zero is the flag byte).
    static constexpr size_t kInlineLength = 15;

    NameText() = default;
    // Takes over owned (allocated with new[], or null).
    explicit NameText(char *owned) { reset(owned); }
    NameText(const NameText &) = delete;
    NameText &operator=(const NameText &) = delete;
    NameText(NameText &&other) noexcept { takeFrom(other); }
    NameText &operator=(NameText &&other) noexcept
    {
        if (this != &other) {
            freeHeld();
            takeFrom(other);
        }
        return *this;
    }
    ~NameText() { freeHeld(); }

    // Replaces the text by owned (allocated with new[], or null). A short text
    // is copied into place and its block freed at once.
    void reset(char *owned = nullptr)
    {
        freeHeld();
        if (owned == nullptr) {
            setHeap(nullptr);
            return;
        }
        const size_t length = std::strlen(owned);
        if (length > kInlineLength) {
            setHeap(owned);
            return;
        }
        std::memcpy(bytes_, owned, length);
        std::memset(bytes_ + length, 0, sizeof bytes_ - length);
        delete[] owned;
    }
    // Takes the text of a NAME token: the block it owns, or a copy of the
    // short name it holds.
    static NameText fromToken(const TokenValue &token)
    {
        NameText name;
        if (token.text != nullptr) {
            name.reset(token.text);
        } else {
            static_assert(TokenValue::kShortName <= kInlineLength);
            std::memcpy(name.bytes_, token.shortName, sizeof token.shortName);
            std::memset(name.bytes_ + sizeof token.shortName, 0, sizeof name.bytes_ - sizeof token.shortName);
        }
        return name;
    }
    // Gives up the text as a new[] block the caller owns (a copy when the
    // text was held in place); null when there is none.
    char *release()
    {
        char *result = nullptr;
        if (isInline()) {
            const size_t length = std::strlen(bytes_);
            result = new char[length + 1];
            std::memcpy(result, bytes_, length + 1);
        } else {
            result = heap();
        }
        setHeap(nullptr);
        return result;
    }

    char *get() { return isInline() ? bytes_ : heap(); }
    const char *get() const { return isInline() ? bytes_ : heap(); }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const NameText &text, std::nullptr_t) { return text.get() == nullptr; }

  private:
    // The last byte tells the forms apart: zero, the text is in place (that
    // byte is then also the terminator of a text of kInlineLength bytes);
    // kHeapFlag, the first bytes hold a pointer to a new[] block, or null.
    static constexpr char kHeapFlag = 1;

    bool isInline() const { return bytes_[kInlineLength] != kHeapFlag; }
    char *heap() const
    {
        char *pointer = nullptr;
        std::memcpy(&pointer, bytes_, sizeof pointer);
        return pointer;
    }
    void setHeap(char *pointer)
    {
        std::memcpy(bytes_, &pointer, sizeof pointer);
        bytes_[kInlineLength] = kHeapFlag;
    }
    void freeHeld()
    {
        if (!isInline())
            delete[] heap();
    }
    void takeFrom(NameText &other)
    {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.setHeap(nullptr);
    }

    char bytes_[kInlineLength + 1] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kHeapFlag};
};

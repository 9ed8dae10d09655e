#pragma once
// The serial driver's record buffers. Pole holds one device record (or one record parameter)
// of 8192 bytes with field primitives over inclusive byte ranges; Wide is a growable, bounded
// byte block with a position that holds runs of records. Every transfer into or out of Wide is
// cut to the bytes left, so a record that does not fit is taken in part and the caller sees the
// shorter length: nothing is ever written outside either block.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ecr {

class CEcrConfig;

class Wide {
public:
    Wide() = default;
    virtual ~Wide() = default;
    Wide(const Wide&) = delete;
    Wide& operator=(const Wide&) = delete;

    // A block of n zeroed bytes (reallocated only when the size changes), then Clear.
    void SetSize(uint32_t n);
    void Clear();   // zero the data, position and count := 0
    void Free();    // release the block; capacity, position and count := 0
    uint32_t Append(const uint8_t* source, uint32_t length);
    uint32_t WriteAt(const uint8_t* source, uint32_t offset, uint32_t length);
    uint32_t Read(uint8_t* destination, uint32_t length);
    void SetPosition(uint32_t p) {
        position_ = p;
        count_ = 0;
    }
    int PeekByte() const { return position_ < capacity_ ? data_[position_] : -1; }
    bool IsAtEnd() const { return position_ >= capacity_; }
    bool HasBlock() const { return data_ != nullptr; }

    uint8_t* GetData() { return data_.get(); }
    const uint8_t* GetData() const { return data_.get(); }
    uint32_t GetPosition() const { return position_; }
    uint32_t GetCapacity() const { return capacity_; }
    int32_t GetCount() const { return count_; }

private:
    int32_t count_ = 0;
    uint32_t position_ = 0;
    uint32_t capacity_ = 0;
    std::unique_ptr<uint8_t[]> data_;
};

class Pole {
public:
    static constexpr int kSize = 8192;

    Pole() { Clear(); }
    virtual ~Pole() = default;
    Pole(const Pole&) = delete;
    Pole& operator=(const Pole&) = delete;

    void Clear();  // zero all bytes and free Wide

    void PutInt(int from, int to, int64_t value);
    int PutText(int offset, std::string_view text, int length);
    void PutTextRange(int from, int to, std::string_view text);
    void PutBcd(int from, int to, std::string_view digits);
    void SetBit(int offset, int bit, bool on);
    void SetBitFromText(int offset, int bit, std::string_view text);
    void SetBits(int offset, int low, int high, uint8_t value, uint8_t fallback);
    void SetBitsFromText(int offset, int low, int high, std::string_view text, int8_t addend, uint8_t fallback);

    int64_t GetInt(int from, int to) const;
    int64_t GetInt64(int from, int to) const;
    std::string GetIntText(int from, int to) const;
    std::string GetFixedText(int from, int to, int selector, const CEcrConfig& config) const;
    int64_t GetSignMagnitude(int from, int to) const;
    std::string GetSignMagnitudeText(int from, int to, int selector, const CEcrConfig& config) const;
    double GetDouble(int from, int to) const;
    std::string GetDoubleText(int from, int to, int selector, const CEcrConfig& config) const;
    std::string GetDoubleAsText(int from, int to, char decimal) const;
    uint8_t GetBits(int offset, int low, int high) const;
    std::string GetBitsText(int offset, int low, int high, int8_t addend) const;
    std::string GetText(int from, int to) const;
    std::string GetHex(int from, int to, bool stripZeros) const;
    std::string GetHexText(int from, int to, int width, bool fromLeft) const;
    int CopyFromWide(int count, int offset);
    static std::string PadLeftZeros(std::string text, size_t width);

    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    uint8_t& operator[](size_t i) { return data_[i]; }
    Wide& GetWide() { return wide_; }
    const Wide& GetWide() const { return wide_; }

private:
    // A byte range inside the block; false (nothing touched) for one that reaches outside.
    static bool Inside(int from, int to) { return from >= 0 && to < kSize && from <= to; }
    int64_t ReadSigned(int from, int to) const;

    uint8_t data_[kSize];
    Wide wide_;
};

}  // namespace ecr

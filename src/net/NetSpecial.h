// Body scrambler of the frames. Each byte is XORed with a key byte that the previous output
// byte picks, and the key bytes move on after every frame, so both ends must see every frame
// of a connection once and in order. The built-in key bytes come from config/netkeys.json.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Which end of a connection a codec serves. The server's scrambler mirrors the client's, so
// a server built on these classes reads what the client wrote and the other way round.
enum class NetSide { Client, Server };

// The 16 + 16 built-in key bytes, as the client sees them.
struct NetKeys {
    std::array<uint8_t, 16> encode{};
    std::array<uint8_t, 16> decode{};

    // Read once from <config dir>/netkeys.json (CATS_CONFIG_DIR in the environment overrides
    // the build's folder); raises std::runtime_error naming the file when it is missing or bad.
    static const NetKeys& BuiltIn();
    static NetKeys Load(const std::string& path);
    static std::string ConfigPath();
};

// The container forms of change_earr / change_darr for a class that takes (bytes, count); the
// class brings them in with `using`.
template <typename Self>
class KeyBytesTaker {
public:
    template <typename C>
    void change_earr(const C& arr) {
        static_cast<Self&>(*this).change_earr(arr.data(), arr.size());
    }
    template <typename C>
    void change_darr(const C& arr) {
        static_cast<Self&>(*this).change_darr(arr.data(), arr.size());
    }
};

class NetSpecial : public KeyBytesTaker<NetSpecial> {
public:
    static constexpr int keylen = 16;

    explicit NetSpecial(NetSide side = NetSide::Client);

    // Back to the built-in key bytes in both directions.
    void Reset();
    // Take the first 16 bytes; a shorter array is ignored.
    void change_earr(const uint8_t* arr, size_t count);
    void change_darr(const uint8_t* arr, size_t count);
    using KeyBytesTaker::change_darr;
    using KeyBytesTaker::change_earr;

    void e_buffer(uint8_t* buffer, int offset, int len);
    void d_buffer(uint8_t* buffer, int offset, int len);

    const std::array<uint8_t, 16>& encodeKeys() const { return m_encode_arr; }
    const std::array<uint8_t, 16>& decodeKeys() const { return m_decode_arr; }

private:
    std::array<uint8_t, 16> m_encode_arr{};
    std::array<uint8_t, 16> m_decode_arr{};
    NetSide side_;
};

// Where pictures, sounds and templates come from: bytes by name. Until content packages exist the
// built-in content folder serves them; the package manager will serve the same names later.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

class IAssetSource {
public:
    virtual ~IAssetSource() = default;
    // Fills `out` with the asset's bytes; false when there is no such asset.
    virtual bool read(std::string_view name, std::vector<uint8_t>& out) const = 0;
};

// Names are relative paths under a root folder ("ui/common/white.svg"). Names that could reach
// outside the folder (absolute, "..", backslashes, NUL) are refused: they may come from
// downloaded templates.
class FolderAssetSource final : public IAssetSource {
public:
    explicit FolderAssetSource(std::string root);
    bool read(std::string_view name, std::vector<uint8_t>& out) const override;
    const std::string& root() const { return root_; }

    static bool isSafeName(std::string_view name);

private:
    std::string root_;
};

// The source used when a cache is made without one; by default the program's content folder
// (Identity::contentFolder).
IAssetSource& defaultAssetSource();
void setDefaultAssetSource(IAssetSource* source);  // nullptr restores the content folder

}  // namespace engine::render

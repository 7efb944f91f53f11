#include "server/Store.h"

namespace catsrv {

std::unique_ptr<Store> OpenStore(const std::string& address) {
    if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0)
        return OpenPgStore(address);
    return OpenSqliteStore(address);
}

}  // namespace catsrv

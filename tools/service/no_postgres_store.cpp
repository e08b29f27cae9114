// A build without libpqxx: PostgreSQL databases cannot be opened.
#include "book_store.h"

namespace hollmar::service {

std::unique_ptr<BookStore> openPostgresStore(const std::string&, bool) {
    return nullptr;
}

}  // namespace hollmar::service

#include "posix/SystemReason.h"

#include <locale.h>
#include <string.h>

namespace kadlemor {

std::string systemReason(int error) {
    std::string text;
    // The C locale keeps the text untranslated whatever the environment says.
    locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c != static_cast<locale_t>(nullptr)) {
        text = ::strerror_l(error, c);
        ::freelocale(c);
    }
    if (text.empty()) {
        text = "chyba " + std::to_string(error);
    }
    for (char& ch : text) {
        unsigned char byte = static_cast<unsigned char>(ch);
        if (byte < 32 || byte > 126) {
            ch = '?';
        }
    }
    return text;
}

}  // namespace kadlemor

// Texts from outside quoted in a message, so that the message stays one
// readable line whatever they hold.
#pragma once

#include <string>
#include <string_view>

namespace ventrelle {

// A text taken from the peer or the document, fit to quote in a message that
// ends up in a terminal, a mail or a journal: at most 64 bytes of it, cut at
// a UTF-8 character boundary and followed by "…" when longer, with every
// byte of a control character (control_character_length) written as \xHH so
// that no escape sequence, line end or reordering of the text gets through.
std::string shown(std::string_view text);

// A text the user wrote, such as the configured address, quoted so that what
// makes it fail can be seen: shortened as shown() does, with each character
// that cannot be seen (invisible_character_length) written as its code point,
// "<U+FEFF>", each byte that starts no UTF-8 character as "<0xE9>", and the
// spaces at either end as "<U+0020>". Any other text comes out as it went in.
std::string visible(std::string_view text);

}  // namespace ventrelle

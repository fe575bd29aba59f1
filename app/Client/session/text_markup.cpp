/*
 * Copies the characters outside tags in one pass and adopts the copy only if a tag closed: "a<b>c"
 * becomes "ac".
 */
#include "app/Client/session/text_markup.h"

void Strip_Markup(std::string& text) {
  std::string copy;
  copy.reserve(text.size());
  bool in_tag = false;
  bool closed_any = false;
  for (char c : text) {
    if (in_tag) {
      if (c == '>') {
        in_tag = false;
        closed_any = true;
      }
    } else if (c == '<') {
      in_tag = true;
    } else {
      copy.push_back(c);
    }
  }
  if (closed_any) text = std::move(copy);
}

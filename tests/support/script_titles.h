// Titles in several scripts, for the tests that follow a title along a path of the
// program (a message, a list, a settings file, a grid): each must come out with every
// letter it went in with.
#pragma once

#include <string>
#include <vector>

namespace qv::test {

inline const std::vector<std::u16string>& TitlesInScripts() {
  static const std::vector<std::u16string> titles = {
      u"\u0158eck\u00e1 abeceda \u2013 \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03cc",          // Czech, Greek
      u"\u041a\u0438\u0457\u0432 \u2014 \u0441\u0442\u043e\u043b\u0438\u0446\u044f \u0423\u043a\u0440\u0430\u0457\u043d\u0438",  // Ukrainian
      u"Ti\u1ebfng Vi\u1ec7t c\u00f3 d\u1ea5u",                                                   // Vietnamese
      u"\u65e5\u672c\u8a9e\u306e\u984c\u540d",                                                    // Japanese
      u"\U0001F600 smile and \U0001F389 party",                                                   // emoji
  };
  return titles;
}

}  // namespace qv::test

// A mail as a mail program copies it: two alternative bodies (the HTML one
// quoted-printable), an attached file and encoded sender and subject headers.
#pragma once

namespace qv::test {

inline constexpr const char* kCopiedMail =
    "From: =?UTF-8?Q?J=C3=BCrgen_Wei=C3=9F?= <jw@example.org>\r\n"
    "To: Ann Lee <ann@example.org>\r\n"
    "Subject: =?UTF-8?B?Rmx1dCDDvGJlciBLw7Zsbg==?=\r\n"
    "Date: Mon, 3 May 2021 10:00:00 +0000\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"m1\"\r\n"
    "\r\n"
    "--m1\r\n"
    "Content-Type: multipart/alternative; boundary=\"b1\"\r\n"
    "\r\n"
    "--b1\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "\r\n"
    "The river rose.\r\n"
    "--b1\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "<p>The <b>river</b> rose =E2=80=93 fast.</p>\r\n"
    "--b1--\r\n"
    "--m1\r\n"
    "Content-Type: application/octet-stream; name=\"tides.csv\"\r\n"
    "Content-Disposition: attachment; filename=\"tides.csv\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "aGlnaCw2OjEyCmxvdywxMjozMAo=\r\n"
    "--m1--\r\n";

}  // namespace qv::test

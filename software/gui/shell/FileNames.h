// File names between the program's texts and the bytes the library and the file system take.
//
// The program keeps file names as bytes (std::string) in its state and in the settings file and
// passes them to the library and the file system unchanged. Wherever a name becomes text (a text
// box, a file dialog, a message) or text becomes a name, it goes through these two functions and
// no other conversion: the local 8-bit encoding (UTF-8 on Linux) for every byte sequence it can
// hold, and each byte it cannot hold as a character of its own (U+DC80 + the byte, a code point
// that valid UTF-8 never yields), so that every name, UTF-8 or not, comes back as the same bytes.
#pragma once
#include <QString>

#include <string>

QString FileNameText(const std::string& name);
std::string FileNameBytes(const QString& text);

// The current folder as the file system names it (no closing "/"; empty when it cannot be told).
std::string CurrentFolder();

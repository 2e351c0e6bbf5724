// wayloft-stamp show FILE
// wayloft-stamp FILE OUTPUT [--downloader-id N] [--software-id N] [--site-id N] [--language-id N]
//                           [--product-size TEXT] [--product-url URL]
// Shows, or changes, the variant settings (cmake/Variant.cmake) a built installer carries in its
// packed configure.xml: the Linux program, the distributable (whose payload is unpacked and
// packed again) or the Windows program (whose signature is taken off: sign OUTPUT again, as
// scripts/stamp.sh does). Values configuring would refuse are refused. Exit 0; 1 with a line on
// stderr; 64 for a wrong command line.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "dist/payload_format.h"
#include "dist/payload_pack.h"
#include "pe_signature_drop.h"
#include "stored_zip_entry.h"
#include "tables/build_numbers.h"
#include "variant_settings.h"

namespace {

constexpr const char* kUsage =
    "usage: wayloft-stamp show FILE\n"
    "       wayloft-stamp FILE OUTPUT [--downloader-id N] [--software-id N] [--site-id N] [--language-id N]\n"
    "                                 [--product-size TEXT] [--product-url URL]\n";

int fail(const std::string& message) {
  std::cerr << "wayloft-stamp: " << message << "\n";
  return 1;
}

bool readWhole(const std::string& path, std::string& bytes) {
  // Opened at the end, so that tellg gives the size to allocate before the read starts over from
  // the front.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  bytes.resize(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  return static_cast<bool>(in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
}

// Written beside OUTPUT first, so a half-written file never takes its name.
bool writeWhole(const std::string& path, const std::string& bytes) {
  // Lies in the same folder as OUTPUT, so the rename stays within one file system and replaces an
  // existing file in one step.
  const std::string partial = path + ".stamping";
  std::ofstream out(partial, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // A failed open, write or flush stays in the stream's state, so this one test after close covers
  // all three. The mode is set explicitly because a new file would not be executable.
  if (!out || chmod(partial.c_str(), 0755) != 0 || std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

std::string withoutPadding(std::string text) {
  // With nothing but spaces find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
  // text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The program's settings, and where they lie in it.
struct PackedSettings {
  // data and size locate the entry within the program's bytes, so they hold only while nothing
  // before the entry is inserted or removed.
  stamp::StoredEntry entry;
  stamp::VariantSettings settings;
};

// Writes the reason through why, which must not be null.
std::optional<PackedSettings> findSettings(const std::string& program, std::string* why) {
  const auto entry = stamp::findStoredEntry(program, tables::kConfigureEntry, why);
  if (!entry) return std::nullopt;
  const auto settings = stamp::readSettings(program.substr(entry->data, entry->size));
  if (!settings) {
    *why = std::string("the packed ") + tables::kConfigureEntry + " lacks a variant's label";
    return std::nullopt;
  }
  return PackedSettings{*entry, *settings};
}

// The program with `changes` written over its settings; empty `why` when done.
bool stampProgram(std::string& program, const std::map<std::string, std::string>& changes, std::string* why) {
  const auto packed = findSettings(program, why);
  if (!packed) return false;
  // Starts from the packed values, so an option that was not given keeps its present setting.
  stamp::VariantSettings settings = packed->settings;
  const std::map<std::string, std::string*> fields = {
      {"--downloader-id", &settings.downloaderId}, {"--software-id", &settings.softwareId},
      {"--site-id", &settings.siteId},             {"--language-id", &settings.languageId},
      {"--product-size", &settings.productSize},   {"--product-url", &settings.productUrl}};
  // at() throws for an option missing from the table, so the option names main accepts must all be
  // listed above.
  for (const auto& [option, value] : changes) *fields.at(option) = value;
  // Judges the complete set, so a packed value that was not changed can be the one refused.
  if (const std::string refused = stamp::refusal(settings); !refused.empty()) {
    *why = refused;
    return false;
  }
  // The spaces left by an earlier stamping are taken off first; otherwise they would count as
  // content and leave no room for a longer value.
  std::string xml = withoutPadding(program.substr(packed->entry.data, packed->entry.size));
  if (!stamp::writeSettings(xml, settings)) {
    *why = std::string("the packed ") + tables::kConfigureEntry + " lacks a variant's label";
    return false;
  }
  if (xml.size() > packed->entry.size) {
    *why = "the settings need " + std::to_string(xml.size()) + " bytes where the file has room for " +
           std::to_string(packed->entry.size);
    return false;
  }
  // The entry keeps its exact size, so nothing behind it in the program moves. With room for 1000
  // bytes and 940 bytes of settings, 60 spaces are added.
  xml.append(packed->entry.size - xml.size(), ' ');
  stamp::rewriteStoredEntry(program, packed->entry, xml);
  return true;
}

int show(const std::string& path) {
  std::string file;
  if (!readWhole(path, file)) return fail("cannot read " + path);
  std::string why;
  // Points at the file itself or at the first packed file. distributable is declared outside the
  // branch so that those bytes outlive it.
  const std::string* program = &file;
  std::optional<dist::Distributable> distributable;
  if (dist::looksLikeDistributable(file)) {
    distributable = dist::readDistributable(file, &why);
    if (!distributable || distributable->files.empty()) return fail(path + ": " + why);
    program = &distributable->files.front().bytes;
  }
  const auto packed = findSettings(*program, &why);
  if (!packed) return fail(path + ": " + why);
  const auto& s = packed->settings;
  std::cout << "DOWNLOADER_ID=" << s.downloaderId << "\nSOFTWARE_ID=" << s.softwareId << "\nSITE_ID=" << s.siteId
            << "\nLANGUAGE_ID=" << s.languageId << "\nPRODUCT_SIZE=" << s.productSize
            << "\nPRODUCT_URL=" << s.productUrl << "\n";
  return 0;
}

// All changes are made in memory and OUTPUT is written last, so a refused value leaves no output
// behind, and input and output may be the same path.
int stampFile(const std::string& input, const std::string& output, const std::map<std::string, std::string>& changes) {
  std::string file;
  if (!readWhole(input, file)) return fail("cannot read " + input);
  std::string why;
  if (dist::looksLikeDistributable(file)) {
    auto distributable = dist::readDistributable(file, &why);
    // Only the first packed file is stamped, so it has to be the program; the other files are
    // packed again unchanged.
    if (!distributable || distributable->files.empty() || distributable->files.front().path != dist::kProgramEntry) {
      return fail(input + ": " + (why.empty() ? "the program is not packed first" : why));
    }
    if (!stampProgram(distributable->files.front().bytes, changes, &why)) return fail(input + ": " + why);
    const auto packed = dist::writeDistributable(*distributable, &why);
    if (!packed) return fail(why);
    file = *packed;
  } else {
    // Goes before stampProgram, so the settings are located in the shortened program. NotPe and
    // Unsigned both carry on with the file untouched, which is how a Linux program gets through.
    const stamp::SignatureDrop drop = stamp::dropSignature(file);
    if (drop == stamp::SignatureDrop::Malformed) return fail(input + ": a Windows program whose headers cannot be read");
    if (!stampProgram(file, changes, &why)) return fail(input + ": " + why);
    if (drop == stamp::SignatureDrop::Dropped) {
      std::cerr << "wayloft-stamp: " << output << " carries no signature now: sign it again\n";
    }
  }
  if (!writeWhole(output, file)) return fail("cannot write " + output);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "show") return show(argv[2]);
  // Options come in pairs after the program name, FILE and OUTPUT, so a valid argc is odd: 3
  // without options, 7 with two. An even count means an option lacks its value.
  if (argc < 3 || argc % 2 == 0) {
    std::cerr << kUsage;
    return 64;
  }
  std::map<std::string, std::string> changes;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option != "--downloader-id" && option != "--software-id" && option != "--site-id" &&
        option != "--language-id" && option != "--product-size" && option != "--product-url") {
      std::cerr << "wayloft-stamp: unknown option " << option << "\n" << kUsage;
      return 64;
    }
    // An option given twice keeps its last value.
    changes[option] = argv[i + 1];
  }
  return stampFile(argv[1], argv[2], changes);
}

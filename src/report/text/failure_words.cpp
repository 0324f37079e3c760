/*
 * Turns a caught exception into the words shown to the user: the cause of an IoError is looked up
 * in a table of French phrases, and whatever has no phrase there falls back on the exception's own
 * text.
 */
#include "report/text/failure_words.h"

#include <string_view>

#include "failure/failure.h"

namespace ventrelle::report {

namespace {

struct CauseWords {
  IoCause cause;
  std::string_view french;
};

constexpr CauseWords kCauseWords[] = {
    {IoCause::kFileNotFound, "fichier introuvable"},
    {IoCause::kPathNotFound, "chemin introuvable"},
    {IoCause::kAccessDenied, "accès refusé"},
    {IoCause::kDiskFull, "disque plein"},
    {IoCause::kTooManyOpenFiles, "trop de fichiers ouverts"},
    {IoCause::kLocked, "fichier verrouillé par un autre programme"},
    {IoCause::kHeld, "ouvert par un autre programme"},
    {IoCause::kExists, "le fichier existe déjà"},
    {IoCause::kInputOutput, "erreur d'entrée-sortie"},
};

}  // namespace

std::string in_french(const std::exception& failure) {
  // The cast is on a pointer, so another kind of exception gives null here instead of throwing.
  const auto* io = dynamic_cast<const IoError*>(&failure);
  if (io == nullptr) return failure.what();
  for (const CauseWords& known : kCauseWords) {
    if (known.cause != io->cause()) continue;
    std::string words(known.french);
    if (!io->detail().empty()) words += ' ' + io->detail();
    return words;
  }
  // Reached when the cause has no row in kCauseWords.
  return io->message();
}

}  // namespace ventrelle::report

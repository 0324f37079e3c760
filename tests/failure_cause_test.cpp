// The causes a file's failure carries: what the system's errors map to, the
// recorder's English text of each and the report's French words for it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "failure/failure.h"
#include "platform/files.h"
#include "report/text/failure_words.h"

namespace ventrelle {
namespace {

// Sends failures through message() and report::in_french() and compares both texts with the
// expected words. System errors enter as errno values through files::failure_of, which picks the
// cause; the program's own causes are put straight into an IoError together with a detail. The
// last test hands in_french an exception that is not an IoError.
struct SystemErrorCase {
  int error;
  IoCause cause;
  const char* message;
  const char* french;
};

TEST(FailureCause, EachSystemErrorGivesItsCauseAndWords) {
  const SystemErrorCase cases[] = {
      {ENOENT, IoCause::kFileNotFound, "File not found", "fichier introuvable"},
      {ENOTDIR, IoCause::kPathNotFound, "Path not found", "chemin introuvable"},
      {EACCES, IoCause::kAccessDenied, "Access denied", "accès refusé"},
      {EPERM, IoCause::kAccessDenied, "Access denied", "accès refusé"},
      {EROFS, IoCause::kAccessDenied, "Access denied", "accès refusé"},
      {EISDIR, IoCause::kAccessDenied, "Access denied", "accès refusé"},
      {ETXTBSY, IoCause::kAccessDenied, "Access denied", "accès refusé"},
      {ENOSPC, IoCause::kDiskFull, "Disk Full", "disque plein"},
      {EFBIG, IoCause::kDiskFull, "Disk Full", "disque plein"},
#ifdef EDQUOT
      {EDQUOT, IoCause::kDiskFull, "Disk Full", "disque plein"},
#endif
      {EMFILE, IoCause::kTooManyOpenFiles, "Too many open files",
       "trop de fichiers ouverts"},
      {ENFILE, IoCause::kTooManyOpenFiles, "Too many open files",
       "trop de fichiers ouverts"},
      {EIO, IoCause::kInputOutput, "Input/output error",
       "erreur d'entrée-sortie"},
  };
  for (const SystemErrorCase& c : cases) {
    // Several rows share a cause and both texts, so the system's own text is what tells a failing
    // row apart.
    SCOPED_TRACE(std::strerror(c.error));
    const IoError failure =
        files::failure_of(static_cast<std::uint32_t>(c.error));
    EXPECT_EQ(failure.cause(), c.cause);
    EXPECT_EQ(failure.message(), c.message);
    EXPECT_EQ(failure.detail(), "");
    EXPECT_EQ(report::in_french(failure), c.french);
  }
}

TEST(FailureCause, ASystemErrorWithoutWordsIsSaidInTheSystemsOwn) {
  // ESTALE is in no row of the table above and so stands for the errors that fall to kOther.
  const IoError failure = files::failure_of(static_cast<std::uint32_t>(ESTALE));
  EXPECT_EQ(failure.cause(), IoCause::kOther);
  // Asked of strerror at run time, since the wording belongs to the C library and can differ
  // between systems.
  EXPECT_EQ(failure.message(), std::strerror(ESTALE));
  EXPECT_EQ(report::in_french(failure), std::strerror(ESTALE));
}

struct CauseCase {
  IoCause cause;
  // Empty where the cause's words are the whole message. With kInputOutput it follows them after a
  // space, giving "Input/output error 1117"; with kOther it is the whole message, in French too.
  const char* detail;
  const char* message;
  const char* french;
};

TEST(FailureCause, CausesOfTheProgramsOwnAreWordedWithTheirDetail) {
  const CauseCase cases[] = {
      {IoCause::kLocked, "", "File locked by another program",
       "fichier verrouillé par un autre programme"},
      {IoCause::kHeld, "", "File held open by another program",
       "ouvert par un autre programme"},
      {IoCause::kExists, "", "File exists", "le fichier existe déjà"},
      // As Windows gives an error it has no cause for.
      {IoCause::kInputOutput, "1117", "Input/output error 1117",
       "erreur d'entrée-sortie 1117"},
      {IoCause::kOther, "Stale file handle", "Stale file handle",
       "Stale file handle"},
  };
  for (const CauseCase& c : cases) {
    SCOPED_TRACE(c.message);
    const IoError failure(c.cause, c.detail);
    EXPECT_EQ(failure.message(), c.message);
    EXPECT_EQ(report::in_french(failure), c.french);
  }
  // Built without arguments, it must bring kHeld by itself and get the same French words as the
  // kHeld row.
  const files::FileHeld held;
  EXPECT_EQ(held.cause(), IoCause::kHeld);
  EXPECT_EQ(report::in_french(held), "ouvert par un autre programme");
}

TEST(FailureCause, AFailureThatIsNoFilesKeepsItsMessage) {
  // A plain runtime_error has no cause to look up, so its text must come back unchanged.
  EXPECT_EQ(report::in_french(std::runtime_error("pas d'en-tête au début")),
            "pas d'en-tête au début");
}

}  // namespace
}  // namespace ventrelle

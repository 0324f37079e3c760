// The built program run as a process in a folder of its own, against a
// loopback gateway that serves exact bytes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "support/fake_gateway.h"
#include "support/process.h"
#include "support/terminal.h"

namespace ventrelle::test_support {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;

std::string fixture(const std::string& name) {
  return read_file(std::string(GATEWAY_FIXTURES) + "/" + name);
}

// Console lines, each ended as the program's platform ends them.
std::string lines(std::initializer_list<std::string> texts) {
  std::string joined;
  for (const std::string& text : texts) joined += text + eol();
  return joined;
}

std::string setup_dialogue_head() {
  return lines({"Ventrelle - Initialisation de la configuration",
                std::string(63, '*'), "",
                "Donner l'adresse IP de votre boitier Weatherlink Live (ne pas "
                "oublier les points), puis Valider : ",
                "", "Attendez quelques secondes pendant le test.", ""});
}

std::string request_for(const std::string& host) {
  return "GET /v1/current_conditions HTTP/1.1\r\nHost: " + host +
         "\r\nConnection: close\r\n\r\n";
}

TEST(FirstRun, AcceptedAddressIsStoredAndRecorded) {
  FakeGateway gateway(close_delimited(fixture("two-iss-baro-indoor.json")));
  ProgramFolder folder;
  const RunResult run = folder.run(with_input(gateway.address() + "\n"));

  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(
      run.out,
      setup_dialogue_head() +
          lines(
              {"Fin du test : Votre IP (" + gateway.address() + ") est valide.",
               "", "Tapez une touche pour terminer la configuration."}));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(folder.read("WLL_Config.txt"), gateway.address() + "\r\n");
  // The probe asks with the address as typed; so does the recording, whose
  // address already names its port.
  EXPECT_EQ(gateway.requests(),
            std::vector<std::string>(2, request_for(gateway.address())));
  EXPECT_TRUE(folder.exists(current_monthly_file()));
}

TEST(FirstRun, RejectedAddressStoresNothing) {
  struct Case {
    const char* what;
    Script script;
  };
  const Case cases[] = {
      {"404", raw("HTTP/1.1 404 Not Found\r\n\r\n")},
      {"first record of type 5",
       close_delimited(R"({"data":{"ts":1,"conditions":[)"
                       R"({"lsid":1,"data_structure_type":5}]}})")},
      {"empty conditions",
       close_delimited(R"({"data":{"ts":1,"conditions":[]}})")},
      {"no data", close_delimited(R"({"error":null})")},
      {"html", close_delimited("<html><body>It works</body></html>")},
      {"empty body", close_delimited("")},
      {"silent for 4 s, then a good answer",
       [] {
         Script late = close_delimited(fixture("two-iss-baro-indoor.json"));
         late.chunks.front().pause_before = 4000ms;
         return late;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeGateway gateway(c.script);
    ProgramFolder folder;
    const RunResult run = folder.run(with_input(gateway.address() + "\n"));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, setup_dialogue_head() +
                           lines({"Fin du test  : Votre IP (" +
                                      gateway.address() + ") n'est pas valide.",
                                  "", "Tapez une touche pour sortir"}));
    EXPECT_EQ(folder.files(), std::vector<std::string>{});
    EXPECT_EQ(gateway.requests().size(), 1u);
    // The probe gives up after 3 s of silence: well before a gateway that
    // needs 4 s to answer.
    EXPECT_LT(run.elapsed, 3900ms);
  }
}

TEST(FirstRun, AddressIsUsedAsTypedWithItsSpaces) {
  ProgramFolder folder;
  const RunResult run = folder.run(with_input(" 127.0.0.1 \r\n"));
  EXPECT_THAT(run.out, HasSubstr("Fin du test  : Votre IP ( 127.0.0.1 ) n'est "
                                 "pas valide." +
                                 eol()));
  EXPECT_EQ(folder.files(), std::vector<std::string>{});
}

// Started where nobody can answer (a scheduler, a pipe at its end), the
// set-up waits for nothing.
TEST(FirstRun, EndsWithoutInputAtAll) {
  using Stdin = RunOptions::Stdin;
  for (const Stdin from : {Stdin::kPipe, Stdin::kNullDevice, Stdin::kClosed}) {
    SCOPED_TRACE(static_cast<int>(from));
    ProgramFolder folder;
    RunOptions options = without_input();
    options.stdin_from = from;
    options.time_limit = 10000ms;
    const RunResult run = folder.run(options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_THAT(run.out,
                HasSubstr("Fin du test  : Votre IP () n'est pas valide."));
    EXPECT_EQ(folder.files(), std::vector<std::string>{});
  }
}

// As a person at a terminal (a pseudo-terminal, as Windows Terminal, an
// editor's terminal or ssh give the Windows program too): the dialogue waits
// for the address, then for a key, and only then stores and records.
TEST(FirstRun, AtATerminalWaitsForTheAddressThenForAKey) {
  FakeGateway gateway(close_delimited(fixture("two-iss-baro-indoor.json")));
  ProgramFolder folder;
  TerminalRun terminal(folder.program());
  ASSERT_TRUE(terminal.wait_for("puis Valider :", 20s)) << terminal.shown();
  EXPECT_TRUE(terminal.still_running_after(1500ms)) << terminal.shown();
  EXPECT_THAT(terminal.shown(), Not(HasSubstr("Fin du test")));

  terminal.type(gateway.address() + "\r");
  const std::string stored_when =
      "Tapez une touche pour terminer la configuration.";
  ASSERT_TRUE(terminal.wait_for(stored_when, 20s)) << terminal.shown();
  EXPECT_THAT(terminal.shown(), HasSubstr("Fin du test : Votre IP (" +
                                          gateway.address() + ") est valide."));
  EXPECT_TRUE(terminal.still_running_after(1500ms)) << terminal.shown();
  EXPECT_FALSE(folder.exists("WLL_Config.txt"));
  EXPECT_EQ(gateway.requests().size(), 1u);

  terminal.type("x");
  const RunResult run = terminal.finish(20s);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(folder.read("WLL_Config.txt"), gateway.address() + "\r\n");
  EXPECT_TRUE(folder.exists(current_monthly_file()));
  EXPECT_EQ(gateway.requests().size(), 2u);
}

TEST(FirstRun, ConfigurationThatIsNoReadableFileRunsTheSetUp) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    // Wine cannot move a file over a FIFO or a device, which a Windows
    // folder does not hold.
    bool stored_under_wine = true;
  };
  const Case cases[] = {
      {"dangling link",
       [](const std::string& path) {
         ASSERT_EQ(::symlink("missing-target", path.c_str()), 0);
       }},
      // Opening either would block, or read without end.
      {"FIFO",
       [](const std::string& path) {
         ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
       },
       false},
      {"endless device",
       [](const std::string& path) {
         ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
       },
       false},
  };
  FakeGateway gateway(close_delimited(fixture("two-iss-baro-indoor.json")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder folder;
    c.make(folder.path() + "WLL_Config.txt");
    RunOptions options = with_input(gateway.address() + "\n");
    options.time_limit = std::chrono::seconds(10);
    const RunResult run = folder.run(options);
    EXPECT_THAT(run.out, StartsWith(setup_dialogue_head()));
    if (testing_windows_build() && !c.stored_under_wine) continue;
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // Read only once it is a plain file: reading a FIFO would wait here.
    ASSERT_TRUE(std::filesystem::is_regular_file(
        std::filesystem::symlink_status(folder.path() + "WLL_Config.txt")));
    EXPECT_EQ(folder.read("WLL_Config.txt"), gateway.address() + "\r\n");
  }
}

// Only a configuration that is not there runs the set-up: under a scheduler
// nobody would answer it, and the run would end as if nothing were wrong.
TEST(FirstRun, ConfigurationThatIsThereButUnreadableIsAFailureReport) {
  const auto expect_failure_report = [](const ProgramFolder& folder,
                                        const RunResult& run,
                                        const std::string& expected) {
    EXPECT_EQ(run.exit_status, 217);
    EXPECT_EQ(run.out, "");
    std::string message;
    EXPECT_TRUE(is_failure_report(run.err, message)) << run.err;
    if (!expected.empty()) {
      EXPECT_EQ(message, expected);
    }
    EXPECT_EQ(folder.files(), std::vector<std::string>{"WLL_Config.txt"});
  };
  {
    SCOPED_TRACE("a regular file whose read fails");
    ProgramFolder folder;
    // Reading a process's memory at offset 0, which nothing maps, fails with
    // EIO, whoever reads it.
    ASSERT_EQ(
        ::symlink("/proc/self/mem", (folder.path() + "WLL_Config.txt").c_str()),
        0);
    const RunResult run = folder.run(with_input("127.0.0.1\n"));
    expect_failure_report(folder, run,
                          testing_windows_build() ? "" : "Input/output error");
  }
  if (testing_windows_build()) return;
  // As root, as the tests run in CI, no permission keeps a file from being
  // opened: the refusal is injected into the program's own open.
  RunOptions tracing;
  tracing.arguments = {"-o", "/dev/null", "/bin/true"};
  if (run_program("/usr/bin/strace", tracing).exit_status != 0) {
    GTEST_SKIP() << "strace cannot trace here: a refused open is not tested";
  }
  SCOPED_TRACE("a file whose opening is refused");
  ProgramFolder folder;
  const std::string traced = "--trace-path=" + folder.path() + "WLL_Config.txt";
  folder.write("WLL_Config.txt", "127.0.0.1\r\n");
  RunOptions options = with_input("127.0.0.1\n");
  // In the sanitized build: the leak check cannot work under a tracer.
  options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  options.arguments = {"-f",
                       "-qq",
                       "-o",
                       "/dev/null",
                       traced,
                       "--trace=openat",
                       "--inject=openat:error=EACCES",
                       folder.program()};
  const RunResult run = run_program("/usr/bin/strace", options);
  expect_failure_report(folder, run, "Access denied");
  EXPECT_EQ(folder.read("WLL_Config.txt"), "127.0.0.1\r\n");
}

TEST(Recording, ConfiguredAddressIsFetchedAndRecorded) {
  FakeGateway gateway(close_delimited(fixture("two-iss-baro-indoor.json")));
  ProgramFolder folder;
  folder.write("WLL_Config.txt", gateway.address() + "\r\nignored line\r\n");
  const RunResult run = folder.run(without_input());

  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(gateway.requests(),
            std::vector<std::string>{request_for(gateway.address())});
  const std::string file = folder.read(current_monthly_file());
  EXPECT_THAT(file, StartsWith("                ;ISS 1 ;242741;"));
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 8);
}

TEST(Recording, GatewayDocumentsGiveTheExactFileBytes) {
  for (const char* name : {"two-iss-baro-indoor", "five-transmitters-leaf-soil",
                           "iss-nulls-rain-size-1"}) {
    SCOPED_TRACE(name);
    FakeGateway gateway(close_delimited(fixture(std::string(name) + ".json")));
    ProgramFolder folder;
    folder.write("WLL_Config.txt", gateway.address() + "\r\n");
    const std::string golden =
        read_file(std::string(TEST_FIXTURES) + "/golden/" + name + ".txt");
    const std::string line =
        golden.substr(golden.rfind("\r\n", golden.size() - 3) + 2);

    ASSERT_EQ(folder.run(without_input()).exit_status, 0);
    EXPECT_EQ(folder.read(current_monthly_file()), golden);
    // A later run adds its line and nothing else.
    ASSERT_EQ(folder.run(without_input()).exit_status, 0);
    EXPECT_EQ(folder.read(current_monthly_file()), golden + line);
  }
}

// A month's file is titled by the answer that creates it: one that lists no
// station (a gateway that has just started) creates none, and says so; a
// file that exists gets the line of the date alone.
TEST(Recording, AnswerWithoutStationRecordCreatesNoMonthlyFile) {
  const char* const documents[] = {
      R"({"data":{"ts":1593335885,"conditions":[]}})",
      R"({"data":{"ts":1593335885,"conditions":[)"
      R"({"lsid":9,"data_structure_type":5,"temp":70}]}})",
  };
  for (const char* document : documents) {
    SCOPED_TRACE(document);
    FakeGateway gateway(close_delimited(document));
    ProgramFolder folder;
    folder.write("WLL_Config.txt", gateway.address() + "\r\n");
    RunResult run = folder.run(without_input());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Aucune station dans la reponse : " +
                           current_monthly_file() + " n'est pas cree." + eol());
    EXPECT_EQ(folder.files(), std::vector<std::string>{"WLL_Config.txt"});

    const std::string existing = "header of the month\r\n";
    folder.write(current_monthly_file(), existing);
    run = folder.run(without_input());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(folder.read(current_monthly_file()),
              existing + "28/06/2020 11:18;\r\n");
  }
}

TEST(Recording, WorksInAFolderWithANonAsciiName) {
  FakeGateway gateway(close_delimited(fixture("two-iss-baro-indoor.json")));
  ProgramFolder folder("Météo d'Élodie");
  const RunResult run = folder.run(with_input(gateway.address() + "\n"));
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(folder.read("WLL_Config.txt"), gateway.address() + "\r\n");
  EXPECT_EQ(folder.read(current_monthly_file()),
            read_file(std::string(TEST_FIXTURES) +
                      "/golden/two-iss-baro-indoor.txt"));
}

TEST(Recording, PlainAddressAsksPortEighty) {
  std::string why;
  const auto gateway = gateway_on_port_80(
      close_delimited(fixture("two-iss-baro-indoor.json")), why);
  // Where the tests may bind it (as root, as CI runs them), the path must
  // be exercised, not skipped.
  if (!gateway && ::geteuid() == 0) FAIL() << "port 80: " << why;
  if (!gateway) {
    GTEST_SKIP() << "port 80 cannot be bound here (" << why
                 << "): the plain-address path is not exercised";
  }
  ProgramFolder folder;
  folder.write("WLL_Config.txt", "127.0.0.1\r\n");
  const RunResult run = folder.run(without_input());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(gateway->requests(),
            std::vector<std::string>{request_for("127.0.0.1:80")});
  EXPECT_TRUE(folder.exists(current_monthly_file()));
}

TEST(Recording, ConfigurationIsReadNoFurtherThanABoundedFirstLine) {
  ProgramFolder folder;
  // A file with no line end: only its head is read, and shown.
  folder.write("WLL_Config.txt", std::string(4 << 20, 'z'));
  const RunResult run = folder.run(without_input());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_THAT(run.err, StartsWith("Erreur reseau : "));
  EXPECT_LT(run.err.size(), 400u);
}

TEST(Recording, EmptyAddressFailsItsRequest) {
  ProgramFolder folder;
  folder.write("WLL_Config.txt", "");
  const RunResult run = folder.run(without_input());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err,
            "Erreur reseau : Host name resolution for \"\" failed." + eol());
}

}  // namespace
}  // namespace ventrelle::test_support

// The report's command line: its options, what a bad one is told, and the
// help text.
#include <charconv>
#include <string_view>

#include "format/quoted_text.h"
#include "report/run/command.h"

namespace ventrelle::report {

// Stops at the first bad argument, with its message in `error`; `error` is left alone on success.
// Reading goes on after -h or -V, so an unknown option behind them is still refused. When --clock=
// is given twice, the last one holds.
std::optional<Options> parse_command_line(const std::vector<std::string>& args,
                                          std::string& error) {
  Options options;
  bool only_paths = false;
  for (const std::string& arg : args) {
    // An empty argument and a lone "-" are taken as paths, as is everything after "--": that is
    // how a file whose name starts with "-" can be given.
    if (only_paths || arg.empty() || arg[0] != '-' || arg == "-") {
      options.paths.push_back(arg);
    } else if (arg == "--") {
      only_paths = true;
    } else if (arg == "--csv") {
      options.csv = true;
    } else if (arg.starts_with("--clock=")) {
      std::int64_t seconds = 0;
      // 8 is the length of "--clock=".
      const std::string_view digits = std::string_view(arg).substr(8);
      const auto [end, failure] = std::from_chars(
          digits.data(), digits.data() + digits.size(), seconds);
      // The digits must be the whole value: "12x" stops before its end, while an empty value and
      // one too large for 64 bits fail in from_chars. "-5" is read as a number, then refused as
      // negative.
      if (failure != std::errc() || end != digits.data() + digits.size() ||
          seconds < 0) {
        error = "heure incorrecte « " + shown(arg) +
                " » : des secondes depuis 1970 attendues";
        return std::nullopt;
      }
      options.clock = seconds;
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "-V" || arg == "--version") {
      options.version = true;
    } else {
      error = "option inconnue « " + shown(arg) + " »";
      return std::nullopt;
    }
  }
  return options;
}

// The exit codes in the last lines are the values of kDone, kSomeFileFailed and kBadCommandLine in
// command.h, and the options are those of parse_command_line(); a change to either has to be made
// here too.
std::string help_text() {
  return "Utilisation : ventrelle-report [--csv] [DOSSIER | FICHIER...]\n"
         "\n"
         "Écrit WLL_aaaa-mm.html à côté de chaque fichier mensuel\n"
         "WLL_aaaa-mm.txt, une page de graphiques et de chiffres du jour,\n"
         "WLL_index.html, la liste des mois, WLL_aaaa.html, une page par\n"
         "année, WLL_records.html, les records de tous les mois, et\n"
         "WLL_qualite.html, les relevés signalés par le contrôle de qualité ;\n"
         "ce qu'il en garde est dans WLL_climat.txt. Sans DOSSIER ni FICHIER, "
         "le\n"
         "dossier du programme s'il contient des fichiers mensuels, sinon le\n"
         "dossier courant ; rien n'est écrit dans un dossier qui n'en\n"
         "contient aucun. Une page dont le fichier mensuel et les mois\n"
         "voisins n'ont pas changé depuis qu'elle a été écrite est laissée\n"
         "telle quelle. Un fichier qui n'a pu être écrit (ouvert par un\n"
         "autre programme, par exemple) est nommé et sera mis à jour au\n"
         "prochain lancement ; les autres sont écrits quand même.\n"
         "\n"
         "  --csv          écrit aussi WLL_aaaa-mm.csv, les relevés pour\n"
         "                 les tableurs\n"
         "  --clock=S      fait les pages comme à l'heure S, en secondes\n"
         "                 depuis 1970 (pour les essais)\n"
         "  -h, --help     affiche cette aide\n"
         "  -V, --version  affiche la version\n"
         "\n"
         "Code de sortie : 0 fait, 1 un fichier n'a pu être lu ou écrit,\n"
         "2 ligne de commande incorrecte.\n";
}

}  // namespace ventrelle::report

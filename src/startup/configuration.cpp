/*
 * Reads and writes the stored address, and asks for it on the console at first run. The dialogue
 * tests the typed address with the caller's `probe` and stores it only when that accepts it.
 */
#include "startup/configuration.h"

#include "platform/console.h"
#include "platform/files.h"

namespace ventrelle {

std::optional<std::string> read_configuration(const std::string& NOMCOMPLET) {
  return files::read_first_line(NOMCOMPLET);
}

void store_configuration(const std::string& NOMCOMPLET,
                         const std::string& MONIP) {
  files::replace_file(NOMCOMPLET, MONIP + "\r\n");
}

std::optional<std::string> run_first_setup(
    const std::string& NOMCOMPLET,
    const std::function<bool(const std::string&)>& probe) {
  console::write_line("Ventrelle - Initialisation de la configuration");
  console::write_line(std::string(63, '*'));
  console::write_line("");
  console::write_line(
      "Donner l'adresse IP de votre boitier Weatherlink Live (ne pas oublier "
      "les points), puis Valider : ");
  const std::string MONIP = console::read_line();
  console::write_line("");
  console::write_line("Attendez quelques secondes pendant le test.");
  console::write_line("");
  if (probe(MONIP)) {
    console::write_line("Fin du test : Votre IP (" + MONIP + ") est valide.");
    console::write_line("");
    console::write_line("Tapez une touche pour terminer la configuration.");
    console::wait_for_key();
    // Written only after the key press: a run ended at the prompt above leaves the configuration
    // as it was.
    store_configuration(NOMCOMPLET, MONIP);
    return MONIP;
  }
  console::write_line("Fin du test  : Votre IP (" + MONIP +
                      ") n'est pas valide.");
  console::write_line("");
  console::write_line("Tapez une touche pour sortir");
  console::wait_for_key();
  // Nothing is written on this path; the empty result alone tells the caller that the address was
  // rejected.
  return std::nullopt;
}

}  // namespace ventrelle

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "cli/cli_teste_util.h"
#include "frame/zq_config.h"
#include "support/ambiente.h"

namespace {

using namespace cl_teste_cli;
namespace fs = std::filesystem;

// One installation as "cl doctor" sees it: a configuration file naming directories in
// the test's folder, changed by each case.
struct CasoDoutor {
  const char* nome;
  std::string linhas;                                  // added to the configuration file ("{pasta}" the folder)
  std::function<void(const fs::path& pasta)> prepara;  // what the case breaks on disk
  std::vector<std::string> argumentos;                 // after "doctor"
  int codigo;
  std::string trecho;  // in the report
};

void PrintTo(const CasoDoutor& c, std::ostream* os) { *os << c.nome; }

class DoutorTest : public ClEmpresaTest, public ::testing::WithParamInterface<CasoDoutor> {
 protected:
  void TearDown() override {
    m_semBiblioteca.reset();
    CZQConfiguracao::Global().Recarrega();
  }
  std::optional<zq_teste::SemBiblioteca> m_semBiblioteca;
};

TEST_P(DoutorTest, ReportsEachProblemWithItsFix) {
  const CasoDoutor& c = GetParam();
  const fs::path pasta = m_pasta.Caminho();
  const std::string conf = m_pasta.Arquivo("cl.conf");
  std::string linhas = c.linhas;
  if (size_t p = linhas.find("{pasta}"); p != std::string::npos) linhas.replace(p, 7, pasta.string());
  zq_teste::EscreveArquivo(conf, "local_orbel = " + (pasta / "instalacao").string() +
                                     "\ntemporario = " + (pasta / "privada").string() + "\n" + linhas);
  c.prepara(pasta);
  if (std::string(c.nome) == "message_library_missing") m_semBiblioteca.emplace();
  std::vector<std::string> argumentos{"--config", conf, "doctor"};
  argumentos.insert(argumentos.end(), c.argumentos.begin(), c.argumentos.end());
  const Resultado r = Roda(argumentos);
  EXPECT_EQ(r.codigo, c.codigo) << r.saida << r.erros;
  EXPECT_NE(r.saida.find(c.trecho), std::string::npos) << r.saida;
  EXPECT_EQ(r.saida.find("ERRO") == std::string::npos, c.codigo == 0) << r.saida;
}

const auto kNada = [](const fs::path&) {};

INSTANTIATE_TEST_SUITE_P(
    Casos, DoutorTest,
    ::testing::Values(
        CasoDoutor{"all_well", "", kNada, {}, 0, "ok    integridade do banco"},
        CasoDoutor{"unknown_key", "tavorin.ulr = https://x\n", kNada, {}, 1, "chave desconhecida \"tavorin.ulr\""},
        CasoDoutor{"store_missing", "", [](const fs::path& p) { fs::remove(p / "cl.db"); }, {}, 1, "\"cl init\""},
        CasoDoutor{"private_directory_open_to_others",
                   "",
                   [](const fs::path& p) {
                     fs::create_directories(p / "privada");
                     ::chmod((p / "privada").c_str(), 0755);
                   },
                   {},
                   1,
                   "como corrigir: chmod 700 "},
        CasoDoutor{"private_directory_a_link",
                   "",
                   [](const fs::path& p) {
                     fs::create_directories(p / "alheia");
                     fs::create_directory_symlink(p / "alheia", p / "privada");
                   },
                   {},
                   1,
                   "é um link simbólico"},
        CasoDoutor{"private_key_readable_by_others",
                   "bb.chave_certificado = {pasta}/chave.pem\n",
                   [](const fs::path& p) {
                     zq_teste::EscreveArquivo((p / "chave.pem").string(), "-----BEGIN PRIVATE KEY-----\n");
                     ::chmod((p / "chave.pem").c_str(), 0644);
                   },
                   {},
                   1,
                   "chmod 600 "},
        CasoDoutor{"certificate_missing",
                   "tavorin.certificado = /nao/existe/cliente.pem\n",
                   kNada,
                   {},
                   1,
                   "tavorin.certificado /nao/existe/cliente.pem: o arquivo não existe"},
        CasoDoutor{"message_library_missing", "", kNada, {}, 1, "ERRO  biblioteca de mensagens"},
        CasoDoutor{"bank_address_unreachable",
                   "bb.url_api = https://127.0.0.1:1/extratos\nbb.url_oauth = https://127.0.0.1:1/token\n"
                   "tavorin.url = https://nao-existe.invalid/{conta}\n",
                   kNada,
                   {"--network"},
                   1,
                   "o nome nao-existe.invalid não resolve"}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace

// The middleware over HTTP against a server on 127.0.0.1: Banco do Brasil statements
// (token, paging, parameters, failures) and Tavorin OFX documents.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "erp/middleware/zq_consulta_sistema_terceiro_http.h"
#include "frame/zq_base_rotinas.h"
#include "frame/zq_config.h"
#include "frame/zq_data.h"
#include "middleware/servidor_http_teste.h"
#include "platform/components/zq_consulta_sistema_terceiro.h"

namespace {

using teste::Requisicao;
using teste::Resposta;

constexpr const char kCaminhoExtrato[] = "/extratos/v1/conta-corrente/agencia/297/conta/12345";

std::string Linha(uint64_t documento, const char* valor, const char* sinal = "C", const char* historico = "Pix",
                  uint32_t data = 1092026) {
  return R"({"indicadorTipoLancamento": "1", "dataLancamento": )" + std::to_string(data) +
         R"(, "dataMovimento": 0, "numeroDocumento": )" + std::to_string(documento) +
         R"(, "textoDescricaoHistorico": ")" + historico + R"(", "valorLancamento": )" + valor +
         R"(, "indicadorSinalLancamento": ")" + sinal + R"("})";
}

std::string Pagina(int atual, int proxima, const std::vector<std::string>& linhas) {
  std::string lista;
  for (const auto& linha : linhas) lista += (lista.empty() ? "" : ",") + linha;
  return R"({"numeroPaginaAtual": )" + std::to_string(atual) + R"(, "quantidadeRegistroPaginaAtual": )" +
         std::to_string(linhas.size()) + R"(, "numeroPaginaAnterior": )" + std::to_string(atual > 1 ? atual - 1 : 0) +
         R"(, "numeroPaginaProximo": )" + std::to_string(proxima) +
         R"(, "quantidadeTotalPagina": 3, "quantidadeTotalRegistro": 5, "listaLancamento": [)" + lista + "]}";
}

// The three pages of the usual statement: a large amount, a 15-digit document, a balance row.
const std::vector<std::string> kPaginas = {
    Pagina(1, 2, {Linha(1, "1234.56"), Linha(123456789012345, "0.1", "D", "Tarifa")}),
    Pagina(2, 3, {Linha(3, "922337203685477.58"), Linha(0, "5000.00", "C", "S A L D O")}),
    Pagina(3, 0, {Linha(5, "7", "D", "Cheque compensado", 30092026)}),
};

class ConsultaHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    m_anterior = zq::middleware::ZQInstalaConsultaSistemaTerceiroHttp();
    Configura("bb.url_api", m_servidor.Url("/extratos/v1/"));
    Configura("bb.url_oauth", m_servidor.Url("/oauth/token"));
    Configura("bb.client_id", "cliente-teste");
    Configura("bb.client_secret", "segredo-teste");
    Configura("bb.app_key", "chave-app");
    Configura("bb.timeout_ms", "5000");
    Configura("tavorin.url", m_servidor.Url("/tavorin/contas/{conta}/extrato"));
    Configura("tavorin.token", "tok-tavorin");
    Configura("tavorin.timeout_ms", "5000");
    m_paginas = kPaginas;
    m_servidor.DefineTratador([this](const Requisicao& r) { return Trata(r); });
    m_dona.Inicializa(nullptr);
  }
  void TearDown() override {
    for (const auto& chave : m_chaves) CZQConfiguracao::Global().Remove(chave);
    ZQDefineFabricaConsultaSistemaTerceiro(m_anterior);
  }

  void Configura(const std::string& chave, const std::string& valor) {
    CZQConfiguracao::Global().Set(chave, valor);
    m_chaves.push_back(chave);
  }

  // The service as the tests want it: tokens "tok-1", "tok-2"... and the pages above.
  Resposta Trata(const Requisicao& r) {
    if (r.caminho == "/oauth/token") {
      if (m_respostaToken) return *m_respostaToken;
      const int numero = ++m_tokens;
      m_tokenValido = "tok-" + std::to_string(numero);
      return {200, "application/json",
              R"({"access_token": ")" + m_tokenValido + R"(", "token_type": "Bearer", "expires_in": )" +
                  std::to_string(m_expiraEm) + "}"};
    }
    if (r.caminho == kCaminhoExtrato) {
      const int pagina = std::atoi(r.Parametro("numeroPaginaSolicitacao").c_str());
      if (pagina == m_revogaNaPagina && m_tokens == 1) m_tokenValido.clear();  // the service drops tok-1
      if (m_sempreRecusa || r.Cabecalho("authorization") != "Bearer " + m_tokenValido) {
        return {401, "application/json", R"({"erros": [{"mensagem": "Token inválido"}]})"};
      }
      if (m_falhaPagina == pagina) return m_falha;
      if (pagina < 1 || pagina > static_cast<int>(m_paginas.size())) return {404, "text/plain", "sem página"};
      return {200, "application/json", m_paginas[static_cast<size_t>(pagina - 1)]};
    }
    if (r.caminho.rfind("/tavorin/", 0) == 0) return m_tavorin;
    return {404, "text/plain", "caminho desconhecido"};
  }

  static CZQDadosCR_ConsultaSistemaTerceiro ConsultaBancoBrasil() {
    CZQDadosCR_FiltroConsultaExtratoBancoBrasil filtro;
    filtro.SetAgencia("0297-3");
    filtro.SetConta("0012345-6");
    filtro.SetDataInicioSolicitacao(CZQDma(1, 9, 2026).GetDma());
    filtro.SetDataFimSolicitacao(CZQDma(30, 9, 2026).GetDma());
    EXPECT_EQ(filtro.MontaPathRequisicao(), S_OK);
    CZQDadosCR_ConsultaSistemaTerceiro consulta;
    consulta.SetTipoConsulta(ZQ_CONSULTA_EXTRATO_BANCO_BRASIL);
    consulta.SetTipoPonteiroAuxiliar(ZQ_PONTEIRO_AUXILIAR_CONTA_BANCO);
    consulta.SetScope(ZQ_SCOPE_EXTRATO_BANCO_BRASIL);
    consulta.SetPonteiroAuxiliar(123);
    consulta.SetChaveConsulta(filtro.GetPathRequisicao());
    return consulta;
  }

  static CZQDadosCR_ConsultaSistemaTerceiro ConsultaTavorin(
      const char* chave = "?inicio=2024-03-01&fim=2024-03-31&encoding=ofx") {
    CZQDadosCR_ConsultaSistemaTerceiro consulta;
    consulta.SetTipoConsulta(ZQ_CONSULTA_EXTRATO_TAVORIN);
    consulta.SetTipoPonteiroAuxiliar(ZQ_PONTEIRO_AUXILIAR_CONTA_BANCO);
    consulta.SetPonteiroAuxiliar(123);
    consulta.SetChaveConsulta(chave);
    return consulta;
  }

  // Binds a middleware routine as the rules do and runs one query.
  HRESULT Busca(const CZQDadosCR_ConsultaSistemaTerceiro& consulta, TZQBaseParaDados* resultado) {
    m_consulta = std::make_unique<CZQConsultaSistemaTerceiro>();
    HRESULT hr = m_consulta->Inicializa(&m_dona);
    if (FAILED(hr)) return hr;
    return m_consulta->BuscaDados(consulta, resultado);
  }
  std::string TextoErro() const { return m_consulta->GetErro().GetTextoMostraMensagem().str(); }

  std::vector<Requisicao> RequisicoesExtrato() const {
    std::vector<Requisicao> saida;
    for (const auto& r : m_servidor.Requisicoes())
      if (r.caminho == kCaminhoExtrato) saida.push_back(r);
    return saida;
  }
  int PedidosDeToken() const {
    int n = 0;
    for (const auto& r : m_servidor.Requisicoes()) n += r.caminho == "/oauth/token";
    return n;
  }

  teste::ServidorHttp m_servidor;
  ZQFabricaConsultaSistemaTerceiro m_anterior;
  std::vector<std::string> m_chaves;
  CZQBaseParaRotinas m_dona;
  std::unique_ptr<CZQConsultaSistemaTerceiro> m_consulta;

  std::vector<std::string> m_paginas;
  std::atomic<int> m_tokens{0};
  std::string m_tokenValido;
  long m_expiraEm = 600;
  int m_revogaNaPagina = 0;
  bool m_sempreRecusa = false;
  std::optional<Resposta> m_respostaToken;
  int m_falhaPagina = 0;
  Resposta m_falha;
  Resposta m_tavorin;
};

TEST_F(ConsultaHttp, TodasAsPaginasComValoresExatosETokenUnicoPedidoComBasic) {
  CZQDadosCR_ConsultaExtratoBancoBrasil resposta;
  ASSERT_EQ(Busca(ConsultaBancoBrasil(), &resposta), S_OK) << TextoErro();
  EXPECT_FALSE(m_consulta->GetErro().TemErro());
  const auto& linhas = resposta.GetListaExtratosBancoBrasil();
  ASSERT_EQ(linhas.GetQuantidade(), 5);
  EXPECT_EQ(linhas[0].GetValorLancamento(), 12345600);
  EXPECT_EQ(linhas[1].GetNumeroDocumento(), 123456789012345ull);
  EXPECT_EQ(linhas[1].GetValorLancamento(), 1000);
  EXPECT_EQ(linhas[1].GetIndicadorSinalLancamento(), 'D');
  EXPECT_EQ(linhas[2].GetValorLancamento(), 9223372036854775800);
  EXPECT_EQ(linhas[3].GetTextoDescricaoHistorico(), "S A L D O");
  EXPECT_EQ(linhas[4].GetDataLancamento(), CZQDma(30, 9, 2026).GetDma());
  EXPECT_EQ(resposta.GetNumeroPaginaAtual(), 3u);
  EXPECT_EQ(resposta.GetNumeroPaginaProximo(), 0u);
  EXPECT_EQ(PedidosDeToken(), 1);

  // The token asked for with Basic, the statement with Bearer and its parameters.
  const auto todas = m_servidor.Requisicoes();
  ASSERT_GE(todas.size(), 4u);
  const Requisicao& token = todas[0];
  EXPECT_EQ(token.metodo, "POST");
  EXPECT_EQ(token.caminho, "/oauth/token");
  EXPECT_EQ(token.Cabecalho("authorization"), "Basic Y2xpZW50ZS10ZXN0ZTpzZWdyZWRvLXRlc3Rl");
  EXPECT_EQ(token.Cabecalho("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(token.corpo, "grant_type=client_credentials&scope=extrato-info");

  const auto extrato = RequisicoesExtrato();
  ASSERT_EQ(extrato.size(), 3u);
  for (size_t i = 0; i < extrato.size(); ++i) {
    const Requisicao& r = extrato[i];
    EXPECT_EQ(r.metodo, "GET");
    EXPECT_EQ(r.Cabecalho("authorization"), "Bearer tok-1");
    EXPECT_EQ(r.Parametro("numeroPaginaSolicitacao"), std::to_string(i + 1));
    EXPECT_EQ(r.Parametro("quantidadeRegistroPaginaSolicitacao"), "200");
    EXPECT_EQ(r.Parametro("dataInicioSolicitacao"), "1092026");
    EXPECT_EQ(r.Parametro("dataFimSolicitacao"), "30092026");
    EXPECT_EQ(r.Parametro("gw-dev-app-key"), "chave-app");
  }
}

TEST_F(ConsultaHttp, TokenRecusadoNoMeioEhRenovadoUmaVezESegue) {
  m_revogaNaPagina = 2;
  CZQDadosCR_ConsultaExtratoBancoBrasil resposta;
  ASSERT_EQ(Busca(ConsultaBancoBrasil(), &resposta), S_OK) << TextoErro();
  EXPECT_EQ(resposta.GetListaExtratosBancoBrasil().GetQuantidade(), 5);
  EXPECT_EQ(PedidosDeToken(), 2);
  const auto extrato = RequisicoesExtrato();
  ASSERT_EQ(extrato.size(), 4u);  // page 2 asked again with the new token
  EXPECT_EQ(extrato[2].Parametro("numeroPaginaSolicitacao"), "2");
  EXPECT_EQ(extrato[2].Cabecalho("authorization"), "Bearer tok-2");
  EXPECT_EQ(extrato[3].Cabecalho("authorization"), "Bearer tok-2");
}

TEST_F(ConsultaHttp, TokenPertoDeExpirarEhPedidoDeNovoACadaPagina) {
  m_expiraEm = 5;
  CZQDadosCR_ConsultaExtratoBancoBrasil resposta;
  ASSERT_EQ(Busca(ConsultaBancoBrasil(), &resposta), S_OK) << TextoErro();
  EXPECT_EQ(PedidosDeToken(), 3);
  EXPECT_EQ(RequisicoesExtrato().size(), 3u);
}

TEST_F(ConsultaHttp, AutorizacaoSempreRecusadaFalhaCom401DepoisDeUmaRenovacao) {
  m_sempreRecusa = true;
  CZQDadosCR_ConsultaExtratoBancoBrasil resposta;
  EXPECT_EQ(Busca(ConsultaBancoBrasil(), &resposta), ZQHResultStatusHttp(401));
  EXPECT_EQ(PedidosDeToken(), 2);
  EXPECT_EQ(RequisicoesExtrato().size(), 2u);
  EXPECT_TRUE(resposta.EstaVazio());
  EXPECT_NE(TextoErro().find("Token inválido"), std::string::npos) << TextoErro();
}

TEST_F(ConsultaHttp, PeriodoSemMovimentoComStatus204EhVazioSemErro) {
  m_falhaPagina = 1;
  m_falha = {204, "application/json", ""};
  CZQDadosCR_ConsultaExtratoBancoBrasil resposta;
  ASSERT_EQ(Busca(ConsultaBancoBrasil(), &resposta), S_OK) << TextoErro();
  EXPECT_EQ(resposta.GetListaExtratosBancoBrasil().GetQuantidade(), 0);
}

struct CasoToken {
  const char* nome;
  Resposta resposta;
  HRESULT esperado;
  const char* trecho;
};

class FalhaDoToken : public ConsultaHttp, public ::testing::WithParamInterface<CasoToken> {};

TEST_P(FalhaDoToken, NenhumExtratoEhPedido) {
  m_respostaToken = GetParam().resposta;
  CZQDadosCR_ConsultaExtratoBancoBrasil resposta;
  EXPECT_EQ(Busca(ConsultaBancoBrasil(), &resposta), GetParam().esperado);
  EXPECT_TRUE(RequisicoesExtrato().empty());
  EXPECT_TRUE(resposta.EstaVazio());
  EXPECT_NE(TextoErro().find(GetParam().trecho), std::string::npos) << TextoErro();
  EXPECT_EQ(TextoErro().find("segredo-teste"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Respostas, FalhaDoToken,
    ::testing::Values(CasoToken("Credenciais401",
                                {401, "application/json",
                                 R"({"error": "invalid_client", "error_description": "Cliente desconhecido"})"},
                                ZQ_E_CONSULTA_AUTENTICACAO, "Cliente desconhecido"),
                      CasoToken("Pedido400", {400, "application/json", R"({"error": "invalid_scope"})"},
                                ZQ_E_CONSULTA_AUTENTICACAO, "invalid_scope"),
                      CasoToken("Indisponivel503", {503, "text/plain", "manutencao programada"},
                                ZQHResultStatusHttp(503), "manutencao programada"),
                      CasoToken("SemAccessToken", {200, "application/json", R"({"token_type": "Bearer"})"},
                                ZQ_E_CONSULTA_RESPOSTA_INVALIDA, "access_token"),
                      CasoToken("Html", {200, "text/html", "<html><body>login</body></html>"},
                                ZQ_E_CONSULTA_RESPOSTA_INVALIDA, "access_token")),
    [](const auto& info) { return std::string(info.param.nome); });

class StatusDeErroDoExtrato : public ConsultaHttp, public ::testing::WithParamInterface<int> {};

TEST_P(StatusDeErroDoExtrato, ViraHResultComStatusEMensagemDoBanco) {
  const int status = GetParam();
  m_falhaPagina = 1;
  m_falha = {
      status, "application/json",
      R"({"erros": [{"codigo": "4678420", "versao": "1", "mensagem": "Conta não habilitada", "ocorrencia": "X"}]})"};
  CZQDadosCR_ConsultaExtratoBancoBrasil resposta;
  EXPECT_EQ(Busca(ConsultaBancoBrasil(), &resposta), ZQHResultStatusHttp(status));
  EXPECT_TRUE(resposta.EstaVazio());
  const CZQDadosDF_Erro& erro = m_consulta->GetErro();
  EXPECT_EQ(erro.GetHR(), ZQHResultStatusHttp(status));
  EXPECT_EQ(erro.GetValor(), status);
  EXPECT_NE(TextoErro().find("HTTP " + std::to_string(status)), std::string::npos) << TextoErro();
  EXPECT_NE(TextoErro().find("Conta não habilitada"), std::string::npos) << TextoErro();
  EXPECT_NE(TextoErro().find(std::string("127.0.0.1:") + std::to_string(m_servidor.Porta()) + kCaminhoExtrato),
            std::string::npos)
      << TextoErro();
  // The address is shown without its query string: the application key stays out.
  EXPECT_EQ(TextoErro().find("chave-app"), std::string::npos) << TextoErro();
}

INSTANTIATE_TEST_SUITE_P(Status, StatusDeErroDoExtrato, ::testing::Values(400, 403, 404, 418, 429, 500, 503));

TEST_F(ConsultaHttp, FalhaNaSegundaPaginaNaoEntregaAPrimeira) {
  m_falhaPagina = 2;
  m_falha = {500, "text/plain", "erro interno"};
  CZQDadosCR_ConsultaExtratoBancoBrasil resposta;
  EXPECT_EQ(Busca(ConsultaBancoBrasil(), &resposta), ZQHResultStatusHttp(500));
  EXPECT_EQ(resposta.GetListaExtratosBancoBrasil().GetQuantidade(), 0);
  EXPECT_NE(TextoErro().find("página 2"), std::string::npos) << TextoErro();
}

struct CasoTransporte {
  const char* nome;
  Resposta resposta;
  HRESULT esperado;
};

class FalhaDeTransporte : public ConsultaHttp, public ::testing::WithParamInterface<CasoTransporte> {};

TEST_P(FalhaDeTransporte, NaPaginaDoExtrato) {
  Configura("bb.timeout_ms", "300");
  Configura("consulta.tamanho_maximo_resposta", "4096");
  m_falhaPagina = 2;
  m_falha = GetParam().resposta;
  CZQDadosCR_ConsultaExtratoBancoBrasil resposta;
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_EQ(Busca(ConsultaBancoBrasil(), &resposta), GetParam().esperado) << TextoErro();
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(3));
  EXPECT_TRUE(resposta.EstaVazio());
  EXPECT_FALSE(TextoErro().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Respostas, FalhaDeTransporte,
    ::testing::Values(
        CasoTransporte("Lento", {200, "application/json", kPaginas[1], 3000}, ZQ_E_CONSULTA_TEMPO_ESGOTADO),
        CasoTransporte("CorpoTruncado", {200, "application/json", kPaginas[1], 0, true},
                       ZQ_E_CONSULTA_CONEXAO_INTERROMPIDA),
        CasoTransporte("SemResposta", {200, "application/json", "", 0, false, true},
                       ZQ_E_CONSULTA_CONEXAO_INTERROMPIDA),
        CasoTransporte("JsonMalformado", {200, "application/json", R"({"listaLancamento": [{"valorLanc)"},
                       ZQ_E_CONSULTA_RESPOSTA_INVALIDA),
        CasoTransporte("ValorComVirgula",
                       {200, "application/json",
                        R"({"listaLancamento": [{"dataLancamento": 1092026, "valorLancamento": "1,5"}]})"},
                       ZQ_E_CONSULTA_RESPOSTA_INVALIDA),
        CasoTransporte("RespostaGrandeDemais", {200, "application/json", std::string(10000, ' ') + "{}"},
                       ZQ_E_CONSULTA_RESPOSTA_GRANDE)),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(ConsultaHttp, ServidorForaDoArFalhaSemConexao) {
  std::string url;
  {
    teste::ServidorHttp fechado;
    url = fechado.Url("/oauth/token");
  }
  Configura("bb.url_oauth", url);
  CZQDadosCR_ConsultaExtratoBancoBrasil resposta;
  EXPECT_EQ(Busca(ConsultaBancoBrasil(), &resposta), ZQ_E_CONSULTA_SEM_CONEXAO);
  EXPECT_NE(TextoErro().find("conectar"), std::string::npos) << TextoErro();
}

TEST_F(ConsultaHttp, PaginacaoQueNaoAvancaEhInterrompida) {
  m_paginas = {Pagina(1, 2, {Linha(1, "1")}), Pagina(2, 2, {Linha(2, "2")})};
  CZQDadosCR_ConsultaExtratoBancoBrasil resposta;
  EXPECT_EQ(Busca(ConsultaBancoBrasil(), &resposta), ZQ_E_CONSULTA_PAGINACAO);
  EXPECT_TRUE(resposta.EstaVazio());
  EXPECT_EQ(RequisicoesExtrato().size(), 2u);
}

TEST_F(ConsultaHttp, LimiteDePaginasInterrompeAConsulta) {
  Configura("bb.maximo_paginas", "2");
  CZQDadosCR_ConsultaExtratoBancoBrasil resposta;
  EXPECT_EQ(Busca(ConsultaBancoBrasil(), &resposta), ZQ_E_CONSULTA_PAGINACAO);
  EXPECT_EQ(RequisicoesExtrato().size(), 2u);
  EXPECT_NE(TextoErro().find("bb.maximo_paginas"), std::string::npos) << TextoErro();
}

struct CasoConfiguracao {
  const char* chave;
  const char* valor;
  bool tavorin;        // the query is Tavorin's rather than Banco do Brasil's
  const char* trecho;  // what the error must name
};

class ConfiguracaoRecusada : public ConsultaHttp, public ::testing::WithParamInterface<CasoConfiguracao> {};

TEST_P(ConfiguracaoRecusada, NaoFazRequisicaoEDizPorque) {
  Configura(GetParam().chave, GetParam().valor);
  CZQDadosCR_ConsultaExtratoBancoBrasil extrato;
  CZQDadosCR_StatusConsultaSistemaTerceiro status;
  const HRESULT hr = GetParam().tavorin ? Busca(ConsultaTavorin(), &status) : Busca(ConsultaBancoBrasil(), &extrato);
  EXPECT_EQ(hr, ZQ_E_CONSULTA_NAO_CONFIGURADA);
  EXPECT_TRUE(m_servidor.Requisicoes().empty());
  EXPECT_NE(TextoErro().find(GetParam().trecho), std::string::npos) << TextoErro();
}

INSTANTIATE_TEST_SUITE_P(Chaves, ConfiguracaoRecusada,
                         ::testing::Values(CasoConfiguracao{"bb.url_api", "", false, "bb.url_api"},
                                           CasoConfiguracao{"bb.url_oauth", "", false, "bb.url_oauth"},
                                           CasoConfiguracao{"bb.client_id", "", false, "bb.client_id"},
                                           CasoConfiguracao{"bb.client_secret", "", false, "bb.client_secret"},
                                           CasoConfiguracao{"bb.app_key", "", false, "bb.app_key"},
                                           // Credentials never travel without TLS to another machine.
                                           CasoConfiguracao{"bb.url_oauth", "http://oauth.exemplo.invalid/oauth/token",
                                                            false, "HTTPS"},
                                           CasoConfiguracao{"tavorin.url", "", true, "tavorin.url"}));

struct CasoConsultaInvalida {
  const char* nome;
  ZQTipoConsultaSistemaTerceiro tipo;
  const char* chave;
  bool registroStatus;
};

class ConsultaInvalida : public ConsultaHttp, public ::testing::WithParamInterface<CasoConsultaInvalida> {};

TEST_P(ConsultaInvalida, RecusadaSemRequisicao) {
  CZQDadosCR_ConsultaSistemaTerceiro consulta = ConsultaBancoBrasil();
  consulta.SetTipoConsulta(GetParam().tipo);
  if (GetParam().chave) consulta.SetChaveConsulta(GetParam().chave);
  CZQDadosCR_ConsultaExtratoBancoBrasil extrato;
  CZQDadosCR_StatusConsultaSistemaTerceiro status;
  TZQBaseParaDados* resultado = GetParam().registroStatus ? static_cast<TZQBaseParaDados*>(&status) : &extrato;
  EXPECT_EQ(Busca(consulta, resultado), ZQ_E_CONSULTA_INVALIDA);
  EXPECT_TRUE(m_servidor.Requisicoes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Consultas, ConsultaInvalida,
    ::testing::Values(CasoConsultaInvalida{"ChaveVazia", ZQ_CONSULTA_EXTRATO_BANCO_BRASIL, "", false},
                      CasoConsultaInvalida{"OutroEndereco", ZQ_CONSULTA_EXTRATO_BANCO_BRASIL,
                                           "/x?u=https://outro.exemplo/roubo", false},
                      CasoConsultaInvalida{"SemBarra", ZQ_CONSULTA_EXTRATO_BANCO_BRASIL, "conta-corrente/agencia/1",
                                           false},
                      CasoConsultaInvalida{"ComEspaco", ZQ_CONSULTA_EXTRATO_BANCO_BRASIL, "/conta corrente", false},
                      CasoConsultaInvalida{"RegistroTrocado", ZQ_CONSULTA_EXTRATO_BANCO_BRASIL, nullptr, true},
                      CasoConsultaInvalida{"TavorinComExtratoBB", ZQ_CONSULTA_EXTRATO_TAVORIN, "?inicio=1", false},
                      CasoConsultaInvalida{"TipoDesconhecido", ZQTipoConsultaSistemaTerceiro(3), nullptr, false}),
    [](const auto& info) { return std::string(info.param.nome); });

const std::string kOfx =
    "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nCHARSET:1252\r\n\r\n<OFX>\r\n<STMTTRN>\r\n"
    "<TRNTYPE>DEBIT\r\n<TRNAMT>-200,00\r\n<MEMO>Pagamento de servi\xE7o\r\n</STMTTRN>\r\n</OFX>\r\n";

TEST_F(ConsultaHttp, TavorinDevolveODocumentoByteAByte) {
  m_tavorin = {200, "application/x-ofx", kOfx};
  CZQDadosCR_StatusConsultaSistemaTerceiro status;
  ASSERT_EQ(Busca(ConsultaTavorin(), &status), S_OK) << TextoErro();
  EXPECT_EQ(status.GetStatusConsulta(), ZQ_STATUS_CONSULTA_SUCESSO);
  EXPECT_EQ(status.GetQuantidadeDocumentoRetorno(), 1);
  const auto& bytes = status.GetListaDocumentoRetorno().Std();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kOfx);

  const auto todas = m_servidor.Requisicoes();
  ASSERT_EQ(todas.size(), 1u);
  EXPECT_EQ(todas[0].caminho, "/tavorin/contas/123/extrato");
  EXPECT_EQ(todas[0].Parametro("inicio"), "2024-03-01");
  EXPECT_EQ(todas[0].Parametro("fim"), "2024-03-31");
  EXPECT_EQ(todas[0].Parametro("encoding"), "ofx");
  EXPECT_EQ(todas[0].Cabecalho("authorization"), "Bearer tok-tavorin");
}

TEST_F(ConsultaHttp, TavorinComEnderecoQueJaTemParametros) {
  Configura("tavorin.url", m_servidor.Url("/tavorin/extrato?conta={conta}"));
  Configura("tavorin.token", "");
  m_tavorin = {200, "application/xml", "<?xml version=\"1.0\"?><?OFX OFXHEADER=\"200\"?><OFX></OFX>"};
  CZQDadosCR_StatusConsultaSistemaTerceiro status;
  ASSERT_EQ(Busca(ConsultaTavorin(), &status), S_OK) << TextoErro();
  const auto todas = m_servidor.Requisicoes();
  ASSERT_EQ(todas.size(), 1u);
  EXPECT_EQ(todas[0].Parametro("conta"), "123");
  EXPECT_EQ(todas[0].Parametro("inicio"), "2024-03-01");
  EXPECT_EQ(todas[0].Cabecalho("authorization"), "");
}

TEST_F(ConsultaHttp, TavorinSemDocumentoEhSucessoSemDocumentoEComMensagem) {
  m_tavorin = {200, "application/x-ofx", ""};
  CZQDadosCR_StatusConsultaSistemaTerceiro status;
  ASSERT_EQ(Busca(ConsultaTavorin(), &status), S_OK) << TextoErro();
  EXPECT_EQ(status.GetStatusConsulta(), ZQ_STATUS_CONSULTA_SUCESSO);
  EXPECT_EQ(status.GetQuantidadeDocumentoRetorno(), 0);
  EXPECT_FALSE(status.GetMensagemRetorno().IsEmpty());
}

struct CasoTavorin {
  const char* nome;
  Resposta resposta;
  HRESULT esperado;
  const char* mensagem;  // the service's message kept in the status record
};

class FalhaTavorin : public ConsultaHttp, public ::testing::WithParamInterface<CasoTavorin> {};

TEST_P(FalhaTavorin, StatusDeErroSemDocumento) {
  Configura("tavorin.timeout_ms", "300");
  m_tavorin = GetParam().resposta;
  CZQDadosCR_StatusConsultaSistemaTerceiro status;
  EXPECT_EQ(Busca(ConsultaTavorin(), &status), GetParam().esperado) << TextoErro();
  EXPECT_EQ(status.GetStatusConsulta(), ZQ_STATUS_CONSULTA_ERRO);
  EXPECT_EQ(status.GetQuantidadeDocumentoRetorno(), 0);
  EXPECT_TRUE(status.GetListaDocumentoRetorno().IsEmpty());
  EXPECT_EQ(status.GetMensagemRetorno(), GetParam().mensagem);
  EXPECT_NE(TextoErro().find("Tavorin"), std::string::npos) << TextoErro();
}

INSTANTIATE_TEST_SUITE_P(
    Respostas, FalhaTavorin,
    ::testing::Values(
        CasoTavorin("Manutencao503", {503, "text/plain", "Servi\xC3\xA7o em manuten\xC3\xA7\xC3\xA3o\n"},
                    ZQHResultStatusHttp(503), "Serviço em manutenção"),
        CasoTavorin("JsonComMessage", {422, "application/json", R"({"message": "Período maior que 90 dias"})"},
                    ZQHResultStatusHttp(422), "Período maior que 90 dias"),
        CasoTavorin("PaginaHtml404", {404, "text/html", "<html><h1>Not found</h1></html>"}, ZQHResultStatusHttp(404),
                    ""),
        CasoTavorin("NaoEhOfx", {200, "text/html", "<html>entre com sua senha</html>"}, ZQ_E_CONSULTA_RESPOSTA_INVALIDA,
                    ""),
        CasoTavorin("Lento", {200, "application/x-ofx", kOfx, 3000}, ZQ_E_CONSULTA_TEMPO_ESGOTADO, ""),
        CasoTavorin("Truncado", {200, "application/x-ofx", kOfx, 0, true}, ZQ_E_CONSULTA_CONEXAO_INTERROMPIDA, "")),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace

#pragma once
// Option and query helpers shared by the WinHTTP and WinINet stand-ins: numbers and texts
// in and out of the callers' buffers, and the protocol mask.
#include "platform/windows/internet/InternetCore.h"

#include <string>
#include <string_view>

namespace zori::winnet {

// A DWORD option value; false (with ERROR_INSUFFICIENT_BUFFER) for a short buffer.
bool LerDWORD(const void* Buffer, DWORD Tamanho, DWORD& Valor);
// Writes a DWORD answer; false (needed size in Tamanho) when the buffer is missing or short.
bool EscreverDWORD(void* Buffer, DWORD* Tamanho, DWORD Valor);
// A wide text option of Tamanho characters (0: up to the terminating zero), as UTF-8.
std::string LerTexto(const void* Buffer, DWORD Tamanho);
// Writes a header block as UTF-16 (lengths in bytes, the needed size counting the
// terminating zero); false when the buffer is missing or short.
bool EscreverTextoLargo(void* Buffer, DWORD* Tamanho, std::string_view Latin1);
// The TLS versions of a Windows protocol mask (SSL 2 and SSL 3 bits are dropped).
unsigned ProtocolosDaMascara(DWORD Mascara);
// A proxy text as given to the open calls ("http://host:port", "host:port"), without the
// scheme; a bypass list with ";" or blanks as separators, with commas.
std::string ProxySemEsquema(std::string_view Proxy);
std::string ListaDeExcecoes(std::string_view Lista);

// The reply queries both stacks offer: the status (19) as a number (flag 0x20000000) or a
// text, and the raw header block (22) as UTF-16 text; the code of the answer.
DWORD ConsultarResposta(const TRequisicaoInternet& Req, DWORD NivelInfo, void* Buffer, DWORD* Tamanho);
// Reads the next body bytes; the code of the answer.
DWORD LerCorpoResposta(TRequisicaoInternet& Req, void* Buffer, DWORD Tamanho, DWORD* Lidos);

}  // namespace zori::winnet

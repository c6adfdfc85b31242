#pragma once
// What the fiscal component needs of a mail sender: one message at a time, built up and
// sent. The sender itself (SMTP client, account) belongs to whoever links it.
#include <string>
#include <string_view>

namespace zori {

class TZORiMail {
public:
    virtual ~TZORiMail() = default;
    // Forgets the previous message: recipients, subject, bodies and attachments.
    virtual void Clear() = 0;
    virtual void AddAddress(std::string_view Endereco) = 0;
    virtual void AddCC(std::string_view Endereco) = 0;
    virtual void AddBCC(std::string_view Endereco) = 0;
    virtual void AddReplyTo(std::string_view Endereco) = 0;
    virtual void SetSubject(std::string_view Assunto) = 0;
    // The HTML body and its plain-text alternative.
    virtual void SetBody(std::string_view Corpo) = 0;
    virtual void SetAltBody(std::string_view CorpoTexto) = 0;
    virtual void ClearAttachments() = 0;
    virtual void AddAttachmentFile(std::string_view CaminhoArquivo) = 0;
    virtual void AddAttachmentData(std::string_view Dados, std::string_view NomeArquivo) = 0;
    // Failures pass through as the sender's own exceptions.
    virtual void Send() = 0;
};

// The text of an HTML body without its tags, for the plain-text alternative.
std::string StripHTML(std::string_view Html);

}  // namespace zori

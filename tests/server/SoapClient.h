// Calls the service through the generated client proxies, one fresh proxy per call, as the
// client does; documents travel as MIME attachments.
#pragma once

#include "OrvelaDataIOrvelaDataProxy.h"
#include "OrvelaFileIOrvelaProxy.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

class SoapError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class SoapClient
{
public:
    SoapClient(const QString &dataEndpoint, const QString &fileEndpoint)
        : m_data(dataEndpoint.toStdString()), m_file(fileEndpoint.toStdString())
    {
    }

    template <typename Call> std::string data(Call call) const
    {
        OrvelaData::IOrvelaDataProxy p(m_data.c_str(), SOAP_C_UTFSTRING);
        setup(p.soap);
        std::string r;
        if (call(p, r) != SOAP_OK) throw SoapError(fault(p.soap));
        return r;
    }

    QString LeTabela(const QString &nif, const QString &table, int id, int copia) const
    {
        return q(data([&](auto &p, auto &r) { return p.LeTabela(s(nif), s(table), id, copia, r); }));
    }
    QString InserirTabela(const QString &text) const
    {
        return q(data([&](auto &p, auto &r) { return p.InserirTabela(s(text), r); }));
    }
    QString login(const QString &user, const QString &encoded) const
    {
        return q(data([&](auto &p, auto &r) { return p.login(s(user), s(encoded), r); }));
    }

    bool upload(const QString &name, const QString &nif, const QString &code, const QByteArray &bytes,
                int copia = 0) const
    {
        OrvelaFile::IOrvelaProxy p(m_file.c_str(), SOAP_C_UTFSTRING);
        setup(p.soap);
        soap_set_mime(p.soap, nullptr, nullptr);
        soap_set_mime_attachment(p.soap, bytes.constData(), size_t(bytes.size()), SOAP_MIME_BINARY,
                                 "application/octet-stream", "<ficheiro>", nullptr, nullptr);
        OrvelaFile::fs__Attachment a;
        a.href = "cid:ficheiro";
        bool r = false;
        const int rc = copia == 0 ? p.UploadFile(s(name), s(nif), s(code), a, r)
                                  : p.UploadFileCopia(s(name), s(nif), s(code), copia, a, r);
        if (rc != SOAP_OK) throw SoapError(fault(p.soap));
        return r;
    }

    QByteArray download(const QString &name, const QString &nif, const QString &code, int copia = 0) const
    {
        OrvelaFile::IOrvelaProxy p(m_file.c_str(), SOAP_C_UTFSTRING);
        setup(p.soap);
        std::string href;
        int rc;
        if (copia == 0) {
            OrvelaFile::fs__DownloadFileResponse a;
            rc = p.DownloadFile(s(name), s(nif), s(code), a);
            href = a.return_.href;
        } else {
            OrvelaFile::fs__DownloadFileCopiaResponse a;
            rc = p.DownloadFileCopia(s(name), s(nif), s(code), copia, a);
            href = a.return_.href;
        }
        if (rc != SOAP_OK) throw SoapError(fault(p.soap));
        const std::string id = href.rfind("cid:", 0) == 0 ? href.substr(4) : href;
        for (soap_multipart *m = p.soap->mime.list; m; m = m->next)
            if (m->id && (id == m->id || "<" + id + ">" == m->id))
                return QByteArray(m->ptr, qsizetype(m->size));
        throw SoapError("no attachment");
    }

    static std::string s(const QString &v) { return v.toStdString(); }
    static QString q(const std::string &v) { return QString::fromStdString(v); }

private:
    static void setup(struct soap *soap)
    {
        soap->connect_timeout = 10;
        soap->send_timeout = 60;
        soap->recv_timeout = 60;
    }
    static std::string fault(struct soap *soap)
    {
        const char *const *s = soap_faultstring(soap);
        if (s && *s) return *s;
        return "SOAP error " + std::to_string(soap->error);
    }

    std::string m_data, m_file;
};

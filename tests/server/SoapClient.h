// The client's own service layer, as the tests call it: a fresh proxy for every call, the
// endpoint taken from Local.cfg and Orvela.ini in the program's folder.
#pragma once

#include "IOrvela1.h"
#include "IOrvelaData1.h"

#include <QByteArray>
#include <QString>

class SoapClient
{
public:
    QString LeTabela(const QString &nif, const QString &table, int id, int copia) const
    {
        return GetIOrvelaData()->LeTabela(nif, table, id, copia);
    }
    QString InserirTabela(const QString &text) const { return GetIOrvelaData()->InserirTabela(text); }
    QString login(const QString &user, const QString &encoded) const
    {
        return GetIOrvelaData()->login(user, encoded);
    }

    bool upload(const QString &name, const QString &nif, const QString &code, const QByteArray &bytes,
                int copia = 0) const
    {
        SoapAttachment a;
        a.setData(bytes);
        return copia == 0 ? GetIOrvela()->UploadFile(name, nif, code, a)
                          : GetIOrvela()->UploadFileCopia(name, nif, code, copia, a);
    }

    QByteArray download(const QString &name, const QString &nif, const QString &code, int copia = 0) const
    {
        return (copia == 0 ? GetIOrvela()->DownloadFile(name, nif, code)
                           : GetIOrvela()->DownloadFileCopia(name, nif, code, copia))
            .data();
    }
};

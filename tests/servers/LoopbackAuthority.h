#pragma once

#include <string>

#include "servers/LoopbackCertificate.h"
#include "servers/X509Certificates.h"

namespace ruzovired::testing {

// A certificate authority of one process, for the development server: its key lives in this object
// alone and has no way out of it, so nothing it signs can be forged once the process ends. Not
// copyable; safe to read from several threads.
class LoopbackAuthority {
  public:
    // A fresh authority, valid for a week.
    static LoopbackAuthority make();

    // What a client trusts.
    std::string certificatePem() const;
    // A server certificate for 127.0.0.1 signed by this authority, with its own fresh key; its PEM
    // holds the certificate followed by the authority's, the chain a server presents.
    LoopbackCertificate issueLoopbackLeaf() const;

  private:
    LoopbackAuthority(x509::Key key, x509::Certificate certificate);

    x509::Key key_;
    x509::Certificate certificate_;
};

}  // namespace ruzovired::testing

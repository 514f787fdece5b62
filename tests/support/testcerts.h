// Test support: certificates and JAR signatures made at test time with the openssl
// command, in a temporary folder: root CAs (valid now or between chosen dates), signers it issues (with chosen validity
// dates), another CA nobody trusts, and self-signed certificates.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class TestCerts {
public:
    TestCerts() {
        char tmpl[] = "/tmp/movane-certs-XXXXXX";
        const char* d = mkdtemp(tmpl);
        if (d == nullptr) abort();
        dir_ = d;
        mkdir((dir_ + "/root").c_str(), 0700);
        mkdir((dir_ + "/personal").c_str(), 0700);
        mkdir((dir_ + "/new").c_str(), 0700);
        write("index.txt", "");
        write("serial", "1000\n");
        write("ca.cnf", "[ca]\ndefault_ca = test\n[test]\ndatabase = " + dir_ + "/index.txt\nnew_certs_dir = " + dir_ +
                            "/new\nserial = " + dir_ +
                            "/serial\ndefault_md = sha256\npolicy = anything\nunique_subject = no\n"
                            "[anything]\ncommonName = supplied\norganizationName = optional\n"
                            "organizationalUnitName = optional\ncountryName = optional\n"
                            "[ca_ext]\nbasicConstraints = critical,CA:true\nkeyUsage = keyCertSign, cRLSign\n");
    }
    ~TestCerts() { run("rm -rf '" + dir_ + "'"); }
    TestCerts(const TestCerts&) = delete;
    TestCerts& operator=(const TestCerts&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Runs a shell command quietly; true when it exits 0 (system waits for it).
    static bool run(const std::string& command) {
        int status = system((command + " >/dev/null 2>&1").c_str());
        return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // A self-signed CA valid for ten years from now: name.key, name.pem.
    bool makeCa(const std::string& name, const std::string& subject) {
        return run("openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 -subj '" + subject + "' -keyout '" +
                   path(name + ".key") + "' -out '" + path(name + ".pem") + "'");
    }
    // A self-signed CA valid between two dates (YYYYMMDDHHMMSSZ): name.key, name.pem.
    bool makeCaBetween(const std::string& name, const std::string& subject, const std::string& start,
                       const std::string& end) {
        return makeRequest(name, subject) &&
               run("openssl ca -config '" + path("ca.cnf") + "' -batch -notext -md sha256 -extensions ca_ext " +
                   "-selfsign -keyfile '" + path(name + ".key") + "' -in '" + path(name + ".csr") + "' -out '" +
                   path(name + ".pem") + "' -startdate " + start + " -enddate " + end);
    }
    // A key and a request for subject: name.key, name.csr.
    bool makeRequest(const std::string& name, const std::string& subject) {
        return run("openssl req -new -newkey rsa:2048 -nodes -subj '" + subject + "' -keyout '" + path(name + ".key") +
                   "' -out '" + path(name + ".csr") + "'");
    }
    // Issues the request of key as cert.pem, signed by ca (empty: self-signed), valid
    // between two dates (YYYYMMDDHHMMSSZ).
    bool issue(const std::string& key, const std::string& cert, const std::string& ca, const std::string& start,
               const std::string& end) {
        std::string signer = ca.empty() ? "-selfsign -keyfile '" + path(key + ".key") + "'"
                                        : "-cert '" + path(ca + ".pem") + "' -keyfile '" + path(ca + ".key") + "'";
        return run("openssl ca -config '" + path("ca.cnf") + "' -batch -notext -md sha256 " + signer + " -in '" +
                   path(key + ".csr") + "' -out '" + path(cert + ".pem") + "' -startdate " + start + " -enddate " +
                   end);
    }
    // Copies a certificate into the root or personal folder.
    bool trust(const std::string& cert, const char* folder) {
        return run("cp '" + path(cert + ".pem") + "' '" + dir_ + "/" + folder + "/" + cert + ".pem'");
    }
    // The certificate's DER bytes in Base64 on one line.
    std::string certificateBase64(const std::string& cert) {
        return oneLine(output("openssl x509 -in '" + path(cert + ".pem") + "' -outform DER | openssl base64 -A"));
    }
    // The RSA signature of the SHA-1 of data with key, in Base64 on one line.
    std::string signBase64(const std::string& key, const std::vector<uint8_t>& data) {
        writeBytes("data.bin", data);
        return oneLine(output("openssl dgst -sha1 -sign '" + path(key + ".key") + "' '" + path("data.bin") +
                              "' | openssl base64 -A"));
    }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out << text;
    }
    void writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }

private:
    std::string output(const std::string& command) {
        std::string file = path("out.txt");
        if (!run("(" + command + " > '" + file + "')")) return "";
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string oneLine(const std::string& s) {
        std::string out;
        for (char c : s)
            if (c != '\n' && c != '\r') out += c;
        return out;
    }
    std::string dir_;
};

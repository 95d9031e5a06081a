#pragma once
// The loopback HTTP(S) server of this folder (loopback_http_server.py), started once per process
// on a free port and killed at exit, its served folder, and a test CA made by the openssl command.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
std::string CurlTestTempFolder()
{
    static std::string folder;
    if (folder.empty())
    {
        char pattern[] = "/tmp/ostra-curl-XXXXXX";
        folder = mkdtemp(pattern);
    }
    return folder;
}

bool RunQuiet(const std::string& command)
{
    return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A CA and a server certificate for 127.0.0.1 signed by it; a second, unrelated CA.
struct TestCertificates
{
    std::string folder, ca, otherCa, serverCert, serverKey;
    bool ok = false;

    static TestCertificates& Get()
    {
        static TestCertificates certificates;
        if (certificates.folder.empty())
            certificates.Make();
        return certificates;
    }

    void Make()
    {
        folder = CurlTestTempFolder();
        ca = folder + "/ca.pem";
        otherCa = folder + "/other-ca.pem";
        serverCert = folder + "/server.pem";
        serverKey = folder + "/server.key";
        const std::string f = folder + "/";
        FILE* ext = fopen((f + "ext.cnf").c_str(), "w");
        if (ext == nullptr)
            return;
        fputs("subjectAltName=IP:127.0.0.1,DNS:localhost\n", ext);
        fclose(ext);
        ok = RunQuiet("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + f + "ca.key -out " + ca +
                      " -days 2 -subj /CN=OstraTestCA") &&
             RunQuiet("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + f + "other.key -out " + otherCa +
                      " -days 2 -subj /CN=OtherTestCA") &&
             RunQuiet("openssl req -newkey rsa:2048 -nodes -keyout " + serverKey + " -out " + f +
                      "server.csr -subj /CN=127.0.0.1") &&
             RunQuiet("openssl x509 -req -in " + f + "server.csr -CA " + ca + " -CAkey " + f +
                      "ca.key -CAcreateserial -out " + serverCert + " -days 2 -extfile " + f + "ext.cnf");
    }
};

// The Python server of this folder, started on a free loopback port and killed at the end.
class LoopbackServer
{
public:
    explicit LoopbackServer(const std::vector<std::string>& extra = {})
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::vector<std::string> args = {"python3", std::string(OSTRA_NETWORKING_TEST_DIR) + "/loopback_http_server.py",
                                         "--root", CurlTestTempFolder()};
        args.insert(args.end(), extra.begin(), extra.end());
        m_Pid = fork();
        if (m_Pid == 0)
        {
            // The server goes with the test process even when that one crashes: left running it
            // would hold the test's output open and its runner would wait for it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execvp("python3", argv.data());
            _exit(127);
        }
        close(fds[1]);
        FILE* out = fdopen(fds[0], "r");
        if (out != nullptr && fscanf(out, "%d", &m_Port) != 1)
            m_Port = 0;
        if (out != nullptr)
            fclose(out);
    }
    ~LoopbackServer()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    int Port() const { return m_Port; }
    std::string Url(const std::string& path, const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_Port) + path;
    }

private:
    pid_t m_Pid = -1;
    int m_Port = 0;
};

LoopbackServer& LoopbackHttpServer()
{
    static LoopbackServer server;
    return server;
}


inline std::string LoopbackServerFolder()
{
    return CurlTestTempFolder();
}
} // namespace

#!/usr/bin/python3
"""packaging/windows/signing as the build runs it, on the program as linked.

    /usr/bin/python3 tests/win32/signing.py BUILD_DIR

BUILD_DIR is a win32 tree with src/client/velkaris.exe (unsigned: the build signs copies). The
tests make their own throwaway signer and time-stamping service (openssl's, behind a local HTTP
server) and check what the installer's tests cannot see: how half-given or wrong settings are
refused, that a timestamp is asked for and lands in the signature, that a file signed by another
maker is not signed again, and that a failed signing leaves nothing that looks signed.
"""
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SIGNING = os.path.join(ROOT, "packaging", "windows", "signing")
PROGRAM = os.path.join(os.path.abspath(sys.argv[1]), "src", "client", "velkaris.exe")
VARIABLES = ("VELKARIS_SIGN_PKCS12", "VELKARIS_SIGN_PASSWORD_FILE", "VELKARIS_SIGN_TIMESTAMP_URL")

work = tempfile.mkdtemp(prefix="velkaris-signing-")


def path(name):
    return os.path.join(work, name)


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def make_certificate(name, usage):
    """A self-signed certificate for `usage` (an extendedKeyUsage) and its bare key."""
    openssl("req", "-x509", "-newkey", "rsa:2048", "-noenc", "-days", "1", "-subj", f"/CN={name}",
            "-addext", "keyUsage=critical,digitalSignature", "-addext",
            f"extendedKeyUsage=critical,{usage}", "-keyout", path(f"{name}.key"),
            "-out", path(f"{name}.pem"))


def make_signer(name, password):
    make_certificate(name, "codeSigning")
    with open(path(f"{name}.password"), "w") as file:
        file.write(password + "\n")
    openssl("pkcs12", "-export", "-in", path(f"{name}.pem"), "-inkey", path(f"{name}.key"),
            "-passout", f"file:{path(f'{name}.password')}", "-out", path(f"{name}.p12"))


class TimeStampingService(http.server.BaseHTTPRequestHandler):
    """Answers RFC 3161 requests with openssl's time-stamping authority; counts them."""
    requests = 0

    def do_POST(self):
        TimeStampingService.requests += 1
        query = self.rfile.read(int(self.headers["Content-Length"]))
        reply = subprocess.run(["openssl", "ts", "-reply", "-config", path("tsa.cnf"),
                                "-queryfile", "/dev/stdin", "-out", "/dev/stdout"],
                               input=query, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               check=True).stdout
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


def start_time_stamping_service():
    make_certificate("tsa", "timeStamping")
    with open(path("tsa.serial"), "w") as file:
        file.write("01\n")
    with open(path("tsa.cnf"), "w") as file:
        file.write(f"[tsa]\ndefault_tsa = here\n[here]\nserial = {path('tsa.serial')}\n"
                   f"signer_cert = {path('tsa.pem')}\nsigner_key = {path('tsa.key')}\n"
                   "signer_digest = sha256\ndefault_policy = 1.2.3.4.1\n"
                   "digests = sha256, sha384, sha512\ness_cert_id_alg = sha256\n")
    server = http.server.HTTPServer(("127.0.0.1", 0), TimeStampingService)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return f"http://127.0.0.1:{server.server_address[1]}/"


def signing(*args, environment=None):
    env = {name: value for name, value in os.environ.items() if name not in VARIABLES}
    env.update(environment or {})
    return subprocess.run([SIGNING, *args], env=env, capture_output=True, text=True)


def sign(*files, signer="signer", timestamp_url=None):
    options = ["--pkcs12", path(f"{signer}.p12"), "--password-file", path(f"{signer}.password")]
    if timestamp_url:
        options += ["--timestamp-url", timestamp_url]
    return signing("sign", *options, *files)


def verify(file, signer="signer"):
    """(exit code, report) of osslsigncode against the signer and the service as the roots."""
    done = subprocess.run(["osslsigncode", "verify", "-CAfile", path(f"{signer}.pem"),
                           "-TSA-CAfile", path("tsa.pem"), "-in", file],
                          capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def read(file):
    with open(file, "rb") as opened:
        return opened.read()


def program_copy(name):
    shutil.copy(PROGRAM, path(name))
    return path(name)


class CheckTest(unittest.TestCase):
    """`signing check`: the settings are whole, or absent, or refused with what is missing."""

    def test_settings(self):
        key, password = path("signer.p12"), path("signer.password")
        cases = [
            ({}, 0, "unsigned"),
            ({"VELKARIS_SIGN_PKCS12": key, "VELKARIS_SIGN_PASSWORD_FILE": password}, 0, "signed"),
            ({"VELKARIS_SIGN_PKCS12": key, "VELKARIS_SIGN_PASSWORD_FILE": password,
              "VELKARIS_SIGN_TIMESTAMP_URL": "http://127.0.0.1:9/"}, 0, "signed"),
            # (An empty variable counts as unset, as an unset one in a CI's settings often is.)
            ({"VELKARIS_SIGN_PKCS12": "", "VELKARIS_SIGN_PASSWORD_FILE": ""}, 0, "unsigned"),
            ({"VELKARIS_SIGN_PKCS12": key}, 1,
             "VELKARIS_SIGN_PKCS12 is set, but VELKARIS_SIGN_PASSWORD_FILE is not"),
            ({"VELKARIS_SIGN_PASSWORD_FILE": password}, 1,
             "VELKARIS_SIGN_PASSWORD_FILE is set, but VELKARIS_SIGN_PKCS12 is not"),
            ({"VELKARIS_SIGN_TIMESTAMP_URL": "http://127.0.0.1:9/"}, 1,
             "a timestamp needs a signature"),
            ({"VELKARIS_SIGN_PKCS12": path("nothing.p12"), "VELKARIS_SIGN_PASSWORD_FILE": password},
             1, f"VELKARIS_SIGN_PKCS12 (the signing key) does not exist: {path('nothing.p12')}"),
            ({"VELKARIS_SIGN_PKCS12": key, "VELKARIS_SIGN_PASSWORD_FILE": work}, 1,
             f"VELKARIS_SIGN_PASSWORD_FILE (the key's password) is not a file: {work}"),
            ({"VELKARIS_SIGN_PKCS12": "signer.p12", "VELKARIS_SIGN_PASSWORD_FILE": password}, 1,
             "VELKARIS_SIGN_PKCS12 (the signing key) must be an absolute path: signer.p12"),
        ]
        for environment, code, said in cases:
            with self.subTest(environment=environment):
                done = signing("check", environment=environment)
                self.assertEqual(done.returncode, code, done.stderr)
                self.assertIn(said, done.stdout if code == 0 else done.stderr)
                if code == 0:
                    self.assertEqual(done.stdout.strip(), said)


class SignTest(unittest.TestCase):
    """`signing sign`: SHA-256 signatures of the given signer, timestamped when asked."""

    def test_copy_and_in_place_with_a_timestamp(self):
        for output in (path("signed.exe"), None):
            with self.subTest(in_place=output is None):
                unsigned = program_copy("unsigned.exe")
                before = TimeStampingService.requests
                done = sign(unsigned, *([output] if output else []), timestamp_url=tsa_url)
                self.assertEqual(done.returncode, 0, done.stderr)
                signed = output or unsigned
                code, report = verify(signed)
                self.assertEqual(code, 0, report)
                self.assertIn("Message digest algorithm  : SHA256", report)
                self.assertIn("Timestamp Server Signature verification: ok", report)
                self.assertEqual(TimeStampingService.requests, before + 1)
                if output:
                    self.assertEqual(read(unsigned), read(PROGRAM),
                                     "signing a copy changed its input")
                self.assertEqual([name for name in os.listdir(work) if ".sign" in name], [])

    def test_without_a_timestamp(self):
        unsigned = program_copy("plain.exe")
        done = sign(unsigned, path("plain-signed.exe"))
        self.assertEqual(done.returncode, 0, done.stderr)
        code, report = verify(path("plain-signed.exe"))
        self.assertEqual(code, 0, report)
        self.assertNotIn("Countersignatures", report)

    def test_a_file_signed_by_another_maker_keeps_its_signature(self):
        theirs = program_copy("theirs.exe")
        self.assertEqual(sign(theirs, signer="maker").returncode, 0)
        signed_by_maker = read(theirs)
        for output in (path("theirs-again.exe"), None):
            with self.subTest(in_place=output is None):
                done = sign(theirs, *([output] if output else []))
                self.assertEqual(done.returncode, 1)
                self.assertIn("is signed already", done.stderr)
                self.assertEqual(read(theirs), signed_by_maker)
                self.assertFalse(output and os.path.exists(output))

    def test_a_failed_signing_leaves_nothing_that_looks_signed(self):
        # A wrong password; then a time-stamping service that does not answer.
        with open(path("wrong.password"), "w") as file:
            file.write("not the password\n")
        shutil.copy(path("signer.p12"), path("wrong.p12"))
        cases = [("wrong", None), ("signer", "http://127.0.0.1:9/")]
        for signer, timestamp_url in cases:
            for in_place in (False, True):
                with self.subTest(signer=signer, timestamp_url=timestamp_url, in_place=in_place):
                    unsigned = program_copy("failing.exe")
                    output = [] if in_place else [path("failing-signed.exe")]
                    done = sign(unsigned, *output, signer=signer, timestamp_url=timestamp_url)
                    self.assertEqual(done.returncode, 1)
                    self.assertIn("osslsigncode could not sign", done.stderr)
                    # An in-place input (the installer, as NSIS wrote it) goes; a copy's input
                    # stays, and no output nor half-made file is left.
                    self.assertEqual(os.path.exists(unsigned), not in_place)
                    leftovers = [name for name in os.listdir(work) if name.startswith("failing")]
                    self.assertEqual(leftovers, [] if in_place else ["failing.exe"])
                    if not in_place:
                        os.remove(unsigned)

    def test_the_password_is_on_no_command_line(self):
        # osslsigncode as the script finds it on PATH, recording its arguments.
        shims = path("shims")
        os.makedirs(shims, exist_ok=True)
        with open(os.path.join(shims, "osslsigncode"), "w") as file:
            file.write(f'#!/bin/sh\necho "$@" >>{path("arguments")}\n'
                       f'exec {shutil.which("osslsigncode")} "$@"\n')
        os.chmod(os.path.join(shims, "osslsigncode"), 0o755)
        old_path = os.environ["PATH"]
        os.environ["PATH"] = shims + os.pathsep + old_path
        try:
            done = sign(program_copy("quiet.exe"), path("quiet-signed.exe"))
        finally:
            os.environ["PATH"] = old_path
        self.assertEqual(done.returncode, 0, done.stderr)
        arguments = read(path("arguments")).decode()
        self.assertIn(f"-readpass {path('signer.password')}", arguments)
        self.assertNotIn(PASSWORD, arguments + done.stdout + done.stderr)


PASSWORD = "pw-" + os.urandom(12).hex()
tsa_url = None

if __name__ == "__main__":
    try:
        make_signer("signer", PASSWORD)
        make_signer("maker", "another password")
        tsa_url = start_time_stamping_service()
        result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(0 if result.wasSuccessful() else 1)

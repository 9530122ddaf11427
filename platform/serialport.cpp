#include "serialport.h"
#include "comdir.h"

#include <QSerialPort>

namespace platform {

SerialPort::SerialPort() = default;

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::probe(const std::string &comName)
{
    SerialPort port;
    const bool ok = port.open(comName);
    port.close();
    return ok;
}

bool SerialPort::open(const std::string &comName)
{
    close();
    m_comName = comName;
    const std::string device = ComDirectory::resolve(comName);
    if (device.empty()) {
        m_lastError = "no device entry for " + comName;
        return false;
    }
    if (!ComDirectory::isTerminalDevice(device)) {
        m_lastError = comName + " is not a serial device";
        return false;
    }
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(QString::fromStdString(device));
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_lastError = m_port->errorString().toStdString();
        m_port.reset();
        return false;
    }
    m_lastError.clear();
    return true;
}

bool SerialPort::configure(const LineSettings &settings)
{
    m_settings = settings;
    if (!isOpen())
        return false;
    bool ok = m_port->setBaudRate(settings.baudRate) && m_port->setDataBits(QSerialPort::Data8)
        && m_port->setParity(QSerialPort::NoParity) && m_port->setStopBits(QSerialPort::OneStop)
        && m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        m_lastError = m_port->errorString().toStdString();
        return false;
    }
    // DTR and RTS are held low. A pseudo-terminal has no modem lines and
    // refuses these requests; that is not a failure of the port.
    m_port->setDataTerminalReady(false);
    m_port->setRequestToSend(false);
    m_port->clearError();
    return true;
}

void SerialPort::setReadTimeout(int ms)
{
    m_settings.readTimeoutMs = ms;
}

void SerialPort::setWriteTimeout(int ms)
{
    m_settings.writeTimeoutMs = ms;
}

bool SerialPort::isOpen() const
{
    return m_port && m_port->isOpen();
}

void SerialPort::close()
{
    if (m_port) {
        if (m_port->isOpen())
            m_port->close();
        m_port.reset();
    }
}

bool SerialPort::purgeInput()
{
    if (!isOpen())
        return false;
    return m_port->clear(QSerialPort::Input);
}

bool SerialPort::write(const std::string &bytes)
{
    if (!isOpen())
        return false;
    m_port->clearError();
    const qint64 n = m_port->write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (n != static_cast<qint64>(bytes.size())) {
        m_lastError = m_port->errorString().toStdString();
        return false;
    }
    while (m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(m_settings.writeTimeoutMs)) {
            m_lastError = m_port->errorString().toStdString();
            return false;
        }
    }
    return isOpen();
}

SerialPort::ReadResult SerialPort::readByte(char &out)
{
    if (!isOpen())
        return ReadResult::Failed;
    if (m_port->bytesAvailable() == 0) {
        m_port->clearError();
        if (!m_port->waitForReadyRead(m_settings.readTimeoutMs)) {
            const auto err = m_port->error();
            if (!isOpen() || (err != QSerialPort::NoError && err != QSerialPort::TimeoutError)) {
                m_lastError = m_port ? m_port->errorString().toStdString() : "port closed";
                return ReadResult::Failed;
            }
            return ReadResult::Timeout;
        }
    }
    if (m_port->read(&out, 1) != 1) {
        m_lastError = m_port->errorString().toStdString();
        return ReadResult::Failed;
    }
    return ReadResult::Byte;
}

long long SerialPort::bytesWaiting() const
{
    return isOpen() ? m_port->bytesAvailable() : 0;
}

} // namespace platform

#include "platform/xml/TransformC14N.h"

#include "platform/xml/XmlSupport.h"

#include <xmlsec/buffer.h>
#include <xmlsec/list.h>
#include <xmlsec/nodeset.h>

#include <optional>
#include <type_traits>
#include <utility>

namespace zori::xml {
namespace {

xmlSecTransformId DaBiblioteca() { return xmlSecTransformInclC14NId; }

// The library's methods check that the transform is of their own kind: while this lives, it
// is.
class TComoDaBiblioteca {
public:
    explicit TComoDaBiblioteca(xmlSecTransformPtr Transform) : FTransform(Transform), FId(Transform->id) {
        Transform->id = DaBiblioteca();
    }
    ~TComoDaBiblioteca() { FTransform->id = FId; }
    TComoDaBiblioteca(const TComoDaBiblioteca&) = delete;
    TComoDaBiblioteca& operator=(const TComoDaBiblioteca&) = delete;

private:
    xmlSecTransformPtr FTransform;
    xmlSecTransformId FId;
};

template <auto Metodo, typename F>
struct TDaBiblioteca;

// A method of the library's transform, called on ours.
template <auto Metodo, typename R, typename... A>
struct TDaBiblioteca<Metodo, R (*)(xmlSecTransformPtr, A...)> {
    static R Chamar(xmlSecTransformPtr Transform, A... Argumentos) {
        const TComoDaBiblioteca como(Transform);
        return (DaBiblioteca()->*Metodo)(Transform, Argumentos...);
    }
};

template <auto Metodo>
auto MetodoDaBiblioteca() {
    using F = std::remove_cvref_t<decltype(std::declval<xmlSecTransformKlass&>().*Metodo)>;
    return DaBiblioteca()->*Metodo != nullptr ? &TDaBiblioteca<Metodo, F>::Chamar : nullptr;
}

bool EhSubarvore(const xmlSecNodeSet* Conjunto) {
    return Conjunto->type == xmlSecNodeSetTree || Conjunto->type == xmlSecNodeSetTreeWithoutComments;
}

bool EhForaDaSubarvore(const xmlSecNodeSet* Conjunto) {
    return Conjunto->type == xmlSecNodeSetTreeInvert || Conjunto->type == xmlSecNodeSetTreeWithoutCommentsInvert;
}

// The one element a node set names, or null. (Comments, which some node sets leave out, are
// never written by this canonical form.)
xmlNode* ElementoUnico(const xmlSecNodeSet* Conjunto) {
    if (Conjunto->nodes == nullptr || Conjunto->nodes->nodeNr != 1) return nullptr;
    xmlNode* no = Conjunto->nodes->nodeTab[0];
    return no != nullptr && no->type == XML_ELEMENT_NODE && no->doc == Conjunto->doc ? no : nullptr;
}

struct TRecorte {
    xmlNode* apice = nullptr;
    xmlNode* excluido = nullptr;
};

// A node set of all the document's nodes: intersected with it, a set stays as it was.
bool EhTudo(const xmlSecNodeSet* Conjunto) {
    return Conjunto->type == xmlSecNodeSetNormal && Conjunto->nodes == nullptr;
}

// Takes one node set of an intersection into the cut: the whole document, the subtree of the
// element (the apex, once) or all but the subtree of an element (the left-out one, once).
bool Somar(const xmlSecNodeSet* Conjunto, TRecorte& Recorte) {
    if (Conjunto->children != nullptr) return false;
    const bool intersecao = Conjunto->op == xmlSecNodeSetIntersection;
    if (intersecao && EhTudo(Conjunto)) return true;
    xmlNode* elemento = ElementoUnico(Conjunto);
    if (elemento == nullptr) return false;
    xmlNode** destino = nullptr;
    if (intersecao && EhSubarvore(Conjunto))
        destino = &Recorte.apice;
    else if ((intersecao && EhForaDaSubarvore(Conjunto)) ||
             (Conjunto->op == xmlSecNodeSetSubtraction && EhSubarvore(Conjunto)))
        destino = &Recorte.excluido;
    if (destino == nullptr || *destino != nullptr) return false;
    *destino = elemento;
    return true;
}

// The subtree of one element, alone or less the subtree of another element, as the
// intersection of the node sets in the list (all of the document among them): the node
// sets of SignedInfo and of a reference to an element with its enveloped signature. Nothing
// for any other node set.
std::optional<TRecorte> RecorteSimples(const xmlSecNodeSet* Conjunto) {
    if (Conjunto == nullptr || Conjunto->doc == nullptr) return std::nullopt;
    TRecorte recorte;
    const xmlSecNodeSet* c = Conjunto;
    do {
        if (c == nullptr || c->doc != Conjunto->doc || !Somar(c, recorte)) return std::nullopt;
        c = c->next;
    } while (c != Conjunto);
    if (recorte.apice == nullptr) return std::nullopt;
    return recorte;
}

// As the library's transform: once, into the next transform (or its own output when last).
int EmpurrarXml(xmlSecTransformPtr Transform, xmlSecNodeSetPtr Nos, xmlSecTransformCtxPtr Contexto) {
    const std::optional<TRecorte> recorte = RecorteSimples(Nos);
    if (!recorte || Transform->status != xmlSecTransformStatusNone)
        return TDaBiblioteca<&_xmlSecTransformKlass::pushXml, xmlSecTransformPushXmlMethod>::Chamar(Transform, Nos,
                                                                                                    Contexto);
    Transform->status = xmlSecTransformStatusWorking;
    xmlOutputBuffer* saida = Transform->next != nullptr ? xmlSecTransformCreateOutputBuffer(Transform->next, Contexto)
                                                        : xmlSecBufferCreateOutputBuffer(&Transform->outBuf);
    if (saida == nullptr) return -1;
    const bool escrito = C14NDaSubarvore(Nos->doc, recorte->apice, recorte->excluido, saida);
    // Closing hands what is left to the next transform.
    if (xmlOutputBufferClose(saida) < 0 || !escrito) return -1;
    Transform->status = xmlSecTransformStatusFinished;
    return 0;
}

_xmlSecTransformKlass Montar() {
    _xmlSecTransformKlass k = *DaBiblioteca();
    k.initialize = MetodoDaBiblioteca<&_xmlSecTransformKlass::initialize>();
    k.finalize = MetodoDaBiblioteca<&_xmlSecTransformKlass::finalize>();
    k.readNode = MetodoDaBiblioteca<&_xmlSecTransformKlass::readNode>();
    k.writeNode = MetodoDaBiblioteca<&_xmlSecTransformKlass::writeNode>();
    k.setKeyReq = MetodoDaBiblioteca<&_xmlSecTransformKlass::setKeyReq>();
    k.setKey = MetodoDaBiblioteca<&_xmlSecTransformKlass::setKey>();
    k.verify = MetodoDaBiblioteca<&_xmlSecTransformKlass::verify>();
    k.getDataType = MetodoDaBiblioteca<&_xmlSecTransformKlass::getDataType>();
    k.pushBin = MetodoDaBiblioteca<&_xmlSecTransformKlass::pushBin>();
    k.popBin = MetodoDaBiblioteca<&_xmlSecTransformKlass::popBin>();
    k.pushXml = EmpurrarXml;
    k.popXml = MetodoDaBiblioteca<&_xmlSecTransformKlass::popXml>();
    k.execute = MetodoDaBiblioteca<&_xmlSecTransformKlass::execute>();
    return k;
}

}  // namespace

xmlSecTransformId TransformC14NInclusiva() {
    static const _xmlSecTransformKlass klass = Montar();
    return &klass;
}

bool AdotarTransformC14NInclusiva() {
    xmlSecPtrListPtr lista = xmlSecTransformIdsGet();
    for (xmlSecSize i = 0; i < xmlSecPtrListGetSize(lista); ++i) {
        const void* item = xmlSecPtrListGetItem(lista, i);
        if (item == TransformC14NInclusiva()) return true;
        if (item == DaBiblioteca())
            return xmlSecPtrListSet(lista, const_cast<_xmlSecTransformKlass*>(TransformC14NInclusiva()), i) == 0;
    }
    return false;
}

}  // namespace zori::xml
